\version "2.24.0"
% Triplets in 4/4 at a quarter of 60: eighths in a quarter, quarters in a half, a quarter and an
% eighth, a rest inside a triplet and sixteenths in an eighth, between plain values.
\score {
  \new Staff { \time 4/4 \tempo 4 = 60
    \tuplet 3/2 { c'8 d'8 e'8 } f'4 \tuplet 3/2 { g'4 a'4 b'4 } |
    \tuplet 3/2 { c''4 e''8 } \tuplet 3/2 { d''8 r8 b'8 } \tuplet 3/2 { a'16 b'16 c''16 } d''8 c''4 | c''1 }
  \midi { }
}
