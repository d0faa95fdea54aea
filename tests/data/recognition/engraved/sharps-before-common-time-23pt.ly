\version "2.24.0"
\language "english"
#(set-global-staff-size 23)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\score { \new Staff { \clef bass \key e \major \time 4/4
  e8 b,8~ b,4 fs4 gs8 fs | e2 b,2 \bar "|." } }
