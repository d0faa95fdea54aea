\version "2.24.0"
% Two staves (a format-1 file of two tracks), whole-bar notes in 5/4 and a tempo change.
\score {
  <<
    \new Staff { \time 5/4 \tempo 4 = 120 e''1 ~ e''4 | d''2. c''2 | \tempo 4 = 80 b'1 ~ b'4 }
    \new Staff { \clef bass \time 5/4 c1 ~ c4 | g,1 ~ g,4 | c1 ~ c4 }
  >>
  \midi { }
}
