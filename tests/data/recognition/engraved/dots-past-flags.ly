\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new Staff { \clef treble \time 2/4
  g'8. r16 a'16 r16 r8 | f'8. r16 e'16 r16 g'16 r16 | g'8. r16 b'8 r8 | a'16 r16 f'16 r16 e'8. r16 | g'8. r16 a'8. r16 \bar "|." }
