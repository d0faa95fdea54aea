\version "2.24.0"
% Two staves on two channels merged into the one track of a format-0 file: splitting by channel gives
% their two staves back.
\score {
  <<
    \new Staff { \time 4/4 \tempo 4 = 100 c''4 d'' e'' f'' | g''1 }
    \new Staff { \clef bass c2 g, | c1 }
  >>
  \midi { }
}
