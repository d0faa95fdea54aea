\version "2.24.0"
\language "english"
#(set-global-staff-size 23)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 65 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\layout { \context { \Staff \override VerticalAxisGroup.staff-staff-spacing =
  #'((basic-distance . 6) (minimum-distance . 6) (padding . 0) (stretchability . 0)) } }
\new ChoirStaff <<
  \new Staff { \clef treble \key ef \major \time 3/4 bf'4 af' g' | ef''8 bf' af'2 \bar "|." }
  \new Staff { \clef treble \key ef \major \time 3/4 c'4 af4. bf8 | af2 c'4 \bar "|." }
  \new Staff { \clef "treble_8" \key ef \major \time 3/4 af4. f8 ef4 | c'2. \bar "|." }
  \new Staff { \clef bass \key ef \major \time 3/4 af,8 ef d4 bf, | c2. \bar "|." }
>>
