"""Drawing of Kivo, the mascot, in two poses (happy and looking on)."""

BODY_GRADIENT = """
push defs
push gradient 'body' linear 40,30 140,190
stop-color '#9a8cff' 0
stop-color '#5a43dc' 1
pop gradient
push gradient 'belly' linear 84,90 84,190
stop-color '#ffffff' 0
stop-color '#e4defe' 1
pop gradient
pop defs
"""


def _common(cx: float) -> str:
    """Shadow, feet, body, belly and sprout, centred on cx."""
    return f"""
push graphic-context
  fill '#000000' fill-opacity 0.13
  ellipse {cx},191 52,7 0,360
pop graphic-context
push graphic-context
  fill '#ff9f43' stroke '#e07b1a' stroke-width 2
  ellipse {cx - 24},182 17,9 0,360
  ellipse {cx + 24},182 17,9 0,360
pop graphic-context
push graphic-context
  stroke '#4b34c9' stroke-width 4 stroke-linecap round fill none
  path 'M {cx},44 C {cx - 2},30 {cx + 6},20 {cx + 14},14'
pop graphic-context
push graphic-context
  fill '#3ddc97' stroke '#23a56e' stroke-width 2
  path 'M {cx + 12},15 C {cx + 20},2 {cx + 36},4 {cx + 40},10 C {cx + 32},20 {cx + 20},22 {cx + 12},15 Z'
pop graphic-context
push graphic-context
  fill url(#body) stroke '#4b34c9' stroke-width 3
  ellipse {cx},110 66,72 0,360
pop graphic-context
push graphic-context
  fill url(#belly)
  ellipse {cx},134 40,40 0,360
pop graphic-context
"""


def happy() -> str:
    cx = 84
    return f"""viewbox 0 0 169 200
{BODY_GRADIENT}
{_common(cx)}
push graphic-context
  fill url(#body) stroke '#4b34c9' stroke-width 3
  path 'M 22,112 C 2,96 4,70 14,62 C 26,70 32,92 30,112 Z'
  path 'M 146,118 C 160,124 164,140 156,150 C 146,146 138,134 140,120 Z'
pop graphic-context
push graphic-context
  stroke '#1f2337' stroke-width 5 stroke-linecap round fill none
  path 'M 56,92 Q 65,80 74,92'
  path 'M 94,92 Q 103,80 112,92'
pop graphic-context
push graphic-context
  fill '#ff7eb6' fill-opacity 0.55
  ellipse 52,106 9,6 0,360
  ellipse 116,106 9,6 0,360
pop graphic-context
push graphic-context
  fill '#7a1f3d' stroke '#1f2337' stroke-width 2.5
  path 'M 70,108 Q 84,130 98,108 Z'
pop graphic-context
push graphic-context
  fill '#ff6b8b'
  ellipse 84,118 7,4 0,360
pop graphic-context
"""


def looking() -> str:
    cx = 90
    return f"""viewbox 0 0 187 200
{BODY_GRADIENT}
{_common(cx)}
push graphic-context
  fill '#ffffff' stroke '#1f2337' stroke-width 2.5
  ellipse 72,94 13,15 0,360
  ellipse 108,94 13,15 0,360
pop graphic-context
push graphic-context
  fill '#1f2337'
  ellipse 78,91 6,7 0,360
  ellipse 114,91 6,7 0,360
  fill '#ffffff'
  ellipse 80,88 2,2 0,360
  ellipse 116,88 2,2 0,360
pop graphic-context
push graphic-context
  fill url(#body) stroke '#4b34c9' stroke-width 3
  path 'M 150,98 C 168,84 182,70 176,60 C 162,58 120,70 104,76 C 118,80 134,86 150,98 Z'
  path 'M 28,118 C 14,126 12,142 20,150 C 30,146 38,134 36,120 Z'
pop graphic-context
push graphic-context
  fill '#ff7eb6' fill-opacity 0.5
  ellipse 60,114 8,5 0,360
  ellipse 122,114 8,5 0,360
pop graphic-context
push graphic-context
  fill '#7a1f3d' stroke '#1f2337' stroke-width 2.5
  ellipse 94,120 6,7 0,360
pop graphic-context
"""
