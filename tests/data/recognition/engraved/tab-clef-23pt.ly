\version "2.24.0"
#(set-global-staff-size 23)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 70 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
music = { r8 d'8 \tuplet 3/2 { g8 f e } g16 f g8 d'4 | c'4 r4 a8 g a16 c' b8 \bar "|." }
\new StaffGroup <<
  \new Staff { \clef "treble_8" \key f \major \time 4/4 \music }
  \new TabStaff { \music }
>>
