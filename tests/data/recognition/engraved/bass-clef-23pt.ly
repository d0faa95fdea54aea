\version "2.24.0"
#(set-global-staff-size 23)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 70 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new PianoStaff <<
  \new Staff { \clef treble \time 4/4 e''4 d''8 c'' b'4 c'' | d''2 c'' \bar "|." }
  \new Staff { \clef bass \time 4/4 c4 e g e | f2 c \bar "|." }
>>
