\version "2.24.0"
\language "english"
#(set-global-staff-size 26)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 175 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f page-breaking = #ly:one-page-breaking top-margin = 5\mm bottom-margin = 5\mm
  system-system-spacing = #'((basic-distance . 8) (minimum-distance . 8) (padding . 1) (stretchability . 0)) }
\layout { \context { \Staff \override VerticalAxisGroup.staff-staff-spacing =
  #'((basic-distance . 5.25) (minimum-distance . 5.25) (padding . -10) (stretchability . 0)) } }
breaks = {
  \overrideProperty Score.NonMusicalPaperColumn.line-break-system-details #'((alignment-distances . (5.5 5.5 5.25)))
  s2.*2 \break
  \overrideProperty Score.NonMusicalPaperColumn.line-break-system-details #'((alignment-distances . (5.5 5.5 5.85)))
  s2.*2 \break
  \overrideProperty Score.NonMusicalPaperColumn.line-break-system-details #'((alignment-distances . (6.5 6.5 8)))
  s2.*2
}
\new ChoirStaff <<
  \new Staff { \clef treble \key ef \major \time 3/4 bf'4 af' g' | ef''8 bf' af'2 | g'4 bf' c'' | bf'2. | af'4 g' f' | ef'2. \bar "|." }
  \new Staff { \clef treble \key ef \major \time 3/4 ef'4 f' ef' | g'8 f' f'2 | ef'4 g' af' | g'2. | f'4 ef' d' | ef'2. \bar "|." }
  \new Staff { \clef "treble_8" \key ef \major \time 3/4 g4 af bf | c'8 d' c'2 | bf4 ef' ef' | ef'2. | c'4 bf af | g2. \bar "|." }
  \new Staff { \clef bass \key ef \major \time 3/4 ef4 d ef | c8 bf, f2 | g4 ef af, | ef2. | af,4 bf, bf, | ef,2. \bar "|." }
  \new Devnull \breaks
>>
