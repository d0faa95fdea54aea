\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 60 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\header { tagline = ##f }
\new PianoStaff <<
  \set PianoStaff.connectArpeggios = ##t
  \new Staff \relative c'' { \clef treble \time 4/4
    <c e g>4\arpeggio d <e g c>2\arpeggio | <f a c>4 g <d f b>2\arpeggio | <c e g c>1\arpeggio \bar "|." }
  \new Staff \relative c { \clef bass \time 4/4
    <c g' e'>4\arpeggio b <c g' c>2\arpeggio | f4 e <g, d' g>2\arpeggio | <c g' c>1\arpeggio }
>>
