"""Sample pictures of the built-in marketplace: item screenshots and creator avatars."""

CATEGORY_COLOURS = {
    "productivity": ("#6a55f5", "#a79bff"),
    "gaming": ("#e5484d", "#ff9f8a"),
    "office": ("#2f6bdf", "#8ab4ff"),
    "files": ("#d97706", "#ffc857"),
    "web": ("#0d9488", "#6ee7d8"),
    "system": ("#475569", "#a3b1c6"),
}


def _emblem(category: str, cx: int, cy: int) -> str:
    """A simple pictogram of the category, white on the accent disc."""
    if category == "productivity":
        return f"""  stroke '#ffffff' stroke-width 7 stroke-linecap round stroke-linejoin round fill none
  path 'M {cx - 18},{cy} L {cx - 5},{cy + 13} L {cx + 20},{cy - 14}'"""
    if category == "gaming":
        return f"""  fill '#ffffff'
  roundrectangle {cx - 26},{cy - 12} {cx + 26},{cy + 14} 12,12
  fill '{CATEGORY_COLOURS[category][0]}'
  rectangle {cx - 17},{cy - 2} {cx - 7},{cy + 3}
  rectangle {cx - 14},{cy - 6} {cx - 10},{cy + 7}
  circle {cx + 12},{cy - 1} {cx + 15},{cy - 1}
  circle {cx + 18},{cy + 5} {cx + 21},{cy + 5}"""
    if category == "office":
        return f"""  fill '#ffffff'
  rectangle {cx - 20},{cy + 2} {cx - 10},{cy + 18}
  rectangle {cx - 5},{cy - 10} {cx + 5},{cy + 18}
  rectangle {cx + 10},{cy - 18} {cx + 20},{cy + 18}"""
    if category == "files":
        return f"""  fill '#ffffff'
  path 'M {cx - 24},{cy - 14} L {cx - 6},{cy - 14} L {cx},{cy - 8} L {cx + 24},{cy - 8} L {cx + 24},{cy + 16} L {cx - 24},{cy + 16} Z'"""
    if category == "web":
        return f"""  stroke '#ffffff' stroke-width 5 fill none
  circle {cx},{cy} {cx + 22},{cy}
  ellipse {cx},{cy} 9,22 0,360
  line {cx - 22},{cy} {cx + 22},{cy}"""
    return f"""  stroke '#ffffff' stroke-width 6 fill none
  circle {cx},{cy} {cx + 12},{cy}
  stroke-linecap round
  line {cx},{cy - 24} {cx},{cy - 16}
  line {cx},{cy + 16} {cx},{cy + 24}
  line {cx - 24},{cy} {cx - 16},{cy}
  line {cx + 16},{cy} {cx + 24},{cy}"""


def _content(variant: int, accent: str, soft: str) -> str:
    """The inside of the mock window: a list, a card grid or a chart."""
    parts = []
    if variant == 0:
        for i in range(5):
            y = 120 + i * 40
            parts.append(f"""  fill '{soft}' fill-opacity 0.35
  roundrectangle 190,{y} 540,{y + 28} 8,8
  fill '{accent}' fill-opacity 1
  circle 206,{y + 14} 214,{y + 14}
  fill '#1f2337' fill-opacity 0.25
  roundrectangle 226,{y + 9} {300 + (i * 37) % 140},{y + 19} 5,5""")
    elif variant == 1:
        for i in range(6):
            x = 190 + (i % 3) * 120
            y = 120 + (i // 3) * 100
            parts.append(f"""  fill '{soft}' fill-opacity 0.35
  roundrectangle {x},{y} {x + 108},{y + 88} 10,10
  fill '{accent}' fill-opacity {0.5 + 0.1 * i:.1f}
  roundrectangle {x + 12},{y + 12} {x + 44},{y + 44} 8,8
  fill '#1f2337' fill-opacity 0.22
  roundrectangle {x + 12},{y + 58} {x + 90},{y + 68} 5,5""")
    else:
        heights = [60, 110, 80, 150, 120, 170, 140]
        for i, hgt in enumerate(heights):
            x = 200 + i * 48
            parts.append(f"""  fill '{accent}' fill-opacity {0.45 + 0.08 * i:.2f}
  roundrectangle {x},{310 - hgt} {x + 30},310 6,6""")
        parts.append(f"""  stroke '#1f2337' stroke-opacity 0.2 stroke-width 2 fill none
  line 190,312 540,312""")
    return "\n".join(parts)


def screenshot(category: str, variant: int) -> str:
    accent, soft = CATEGORY_COLOURS[category]
    return f"""viewbox 0 0 600 360
push defs
push gradient 'bg' linear 0,0 600,360
stop-color '{soft}' 0
stop-color '{accent}' 1
pop gradient
pop defs
push graphic-context
  fill url(#bg)
  rectangle 0,0 600,360
pop graphic-context
push graphic-context
  fill '#000000' fill-opacity 0.12
  roundrectangle 46,40 566,344 18,18
  fill '#ffffff' fill-opacity 1
  roundrectangle 40,32 560,336 18,18
  fill '#f1f1f6'
  path 'M 40,50 Q 40,32 58,32 L 542,32 Q 560,32 560,50 L 560,70 L 40,70 Z'
  fill '#ff5f57'
  circle 64,51 70,51
  fill '#febc2e'
  circle 84,51 90,51
  fill '#28c840'
  circle 104,51 110,51
  fill '#f6f6fa'
  rectangle 40,70 170,336
  fill '#1f2337' fill-opacity 0.12
  roundrectangle 56,92 150,104 6,6
  roundrectangle 56,116 130,128 6,6
  roundrectangle 56,140 142,152 6,6
pop graphic-context
push graphic-context
  fill '{accent}'
  circle 105,250 105,215
{_emblem(category, 105, 250)}
pop graphic-context
push graphic-context
  fill '#1f2337' fill-opacity 0.7
  roundrectangle 190,86 360,100 7,7
pop graphic-context
push graphic-context
{_content(variant, accent, soft)}
pop graphic-context
"""


AVATARS = [
    ("#6a55f5", "#ffd6a5", "#3b2a8f"),
    ("#e5484d", "#f1c27d", "#5a2d0c"),
    ("#0d9488", "#e0ac69", "#1f2337"),
    ("#d97706", "#ffdbac", "#7a4b21"),
    ("#2f6bdf", "#c68642", "#111827"),
]


def avatar(index: int) -> str:
    background, skin, hair = AVATARS[index]
    return f"""viewbox 0 0 128 128
push graphic-context
  fill '{background}'
  circle 64,64 64,0
  fill '#ffffff' fill-opacity 0.9
  ellipse 64,126 40,32 0,360
  fill '{skin}' fill-opacity 1
  circle 64,56 64,30
  fill '{hair}'
  path 'M 38,52 C 38,26 90,22 90,52 C 82,40 52,38 38,52 Z'
  fill '#1f2337'
  circle 54,58 54,54
  circle 74,58 74,54
  stroke '#1f2337' stroke-width 3 stroke-linecap round fill none
  path 'M 54,70 Q 64,78 74,70'
pop graphic-context
"""
