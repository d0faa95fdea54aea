\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new Staff { \clef bass \time 3/4
  << { g8 c' d'4 c'8 b } \\ { ees4 f2 } >> | << { g8 a b4 c'8 d' } \\ { c4 d2 } >> | << { bes8 c' d'4 ees'8 f' } \\ { ees4 g2 } >> \bar "|." }
