\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 60 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new PianoStaff <<
  \new Staff \relative c'' { \clef treble \time 4/4
    <c e g>4 d <e g c>2 | <f a c>4 g <d f b>2 | <c e g c>1 \bar "|." }
  \new Staff \relative c { \clef bass \time 4/4
    <c g' e'>4 b <c g' c>2 | f4 e <g, d' g>2 | <c g' c>1 }
>>
