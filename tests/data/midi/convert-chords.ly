\version "2.24.0"
% Chords of three and four notes in 4/4.
\score {
  \new Staff { \time 4/4 <c' e' g'>2 <d' f' a'>2 | <e' g' c''>4 <f' a' c'' f''>4 <g' b' d''>2 }
  \midi { }
}
