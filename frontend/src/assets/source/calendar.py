"""The empty-schedules illustration: a calendar page with a small clock."""


def calendar() -> str:
    cells = []
    x0, y0, w, h, gap = 122, 146, 36, 30, 8
    highlighted = {(1, 2), (3, 4), (2, 0)}
    for row in range(4):
        for col in range(6):
            x = x0 + col * (w + gap)
            y = y0 + row * (h + gap)
            if (row, col) in highlighted:
                fill = "fill '#6a55f5'"
            else:
                fill = "fill '#efedff'"
            cells.append(f"  {fill}\n  roundrectangle {x},{y} {x + w},{y + h} 6,6")
    grid = "\n".join(cells)
    return f"""viewbox 0 0 500 356
push defs
push gradient 'head' linear 100,60 400,120
stop-color '#7a66ff' 0
stop-color '#5640d8' 1
pop gradient
push gradient 'face' linear 330,220 450,340
stop-color '#ffffff' 0
stop-color '#e9e5ff' 1
pop gradient
pop defs
push graphic-context
  fill '#000000' fill-opacity 0.08
  ellipse 250,338 190,12 0,360
pop graphic-context
push graphic-context
  fill '#ffffff' stroke '#d9d4ff' stroke-width 3
  roundrectangle 100,62 400,318 22,22
pop graphic-context
push graphic-context
  fill url(#head)
  path 'M 100,84 Q 100,62 122,62 L 378,62 Q 400,62 400,84 L 400,124 L 100,124 Z'
pop graphic-context
push graphic-context
  fill '#ffffff' fill-opacity 0.85
  roundrectangle 130,84 250,100 8,8
  fill-opacity 0.45
  roundrectangle 262,84 310,100 8,8
pop graphic-context
push graphic-context
  fill '#c9c1ff' stroke '#5640d8' stroke-width 4
  roundrectangle 150,40 164,80 7,7
  roundrectangle 336,40 350,80 7,7
pop graphic-context
push graphic-context
{grid}
pop graphic-context
push graphic-context
  stroke '#ffffff' stroke-width 4 stroke-linecap round stroke-linejoin round fill none
  path 'M 217,200 L 224,207 L 236,194'
pop graphic-context
push graphic-context
  fill url(#face) stroke '#5640d8' stroke-width 6
  circle 392,270 392,212
pop graphic-context
push graphic-context
  stroke '#1f2337' stroke-width 6 stroke-linecap round fill none
  line 392,270 392,238
  line 392,270 414,282
pop graphic-context
push graphic-context
  fill '#6a55f5'
  circle 392,270 392,263
pop graphic-context
push graphic-context
  fill '#3ddc97'
  circle 74,118 74,108
  fill '#ffc857'
  circle 440,52 440,44
  fill '#ff7eb6'
  circle 60,250 60,244
pop graphic-context
"""
