\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new Staff { \clef treble \time 6/8
  << { b'4. ~ b'8 c'' e'' } \\ { a'4. f'4. } >> | << { b'4 c''8 b'4. } \\ { a'4. a'4. } >> \bar "|." }
