\version "2.24.0"
\language "english"
#(set-global-staff-size 23)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\score { \new Staff { \clef treble \key ef \major \numericTimeSignature \time 6/8
  af'8[ f' bf'] c''[ bf' af'] | f'8 g' af' bf'4. \bar "|." } }
