\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new Staff { \clef bass \time 3/4
  << { c4. b,8 c4 } \\ { d4 e2 } >> | << { g4. f8 g4 } \\ { a4 b2 } >> | << { d4 e f } \\ { c4 c c } >> \bar "|." }
