#!/usr/bin/env python3
"""Renders the page's pictures (ImageMagick) and synthesises its sounds (sox, lame).

Run from anywhere: python3 src/assets/source/make_assets.py
The outputs are committed; run it again only after changing a drawing.
"""
import os
import subprocess
import tempfile
import importlib.util

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)


def _load(name):
    spec = importlib.util.spec_from_file_location(f"velto_{name}", os.path.join(HERE, f"{name}.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def render(mvg: str, out: str) -> None:
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "drawing.mvg")
        with open(src, "w", encoding="utf-8") as f:
            f.write(mvg)
        subprocess.run(
            ["convert", "-background", "none", f"mvg:{src}", "-strip", "-depth", "8", f"PNG32:{out}"],
            check=True,
        )


def sound(out: str, title: str, notes: list, tail: list) -> None:
    """Each note is (seconds, sox synth arguments); they are played one after another."""
    with tempfile.TemporaryDirectory() as tmp:
        parts = []
        for i, (seconds, synth) in enumerate(notes):
            part = os.path.join(tmp, f"note{i}.wav")
            subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", part,
                            "synth", str(seconds)] + synth + ["fade", "l", "0.004", str(seconds), str(seconds * 0.8)],
                           check=True)
            parts.append(part)
        wav = os.path.join(tmp, "sound.wav")
        subprocess.run(["sox"] + parts + [wav] + tail, check=True)
        subprocess.run(
            ["lame", "--quiet", "-b", "128", "-m", "j", "--id3v2-only", "--tt", title, "--ta", "Velto", wav, out],
            check=True,
        )


def main() -> None:
    kivo = _load("kivo")
    cal = _load("calendar")
    market = _load("marketplace")
    images = os.path.join(ASSETS, "images")
    shots = os.path.join(ASSETS, "marketplace")
    sounds = os.path.join(ASSETS, "sounds")
    for folder in (images, shots, sounds):
        os.makedirs(folder, exist_ok=True)

    render(kivo.happy(), os.path.join(images, "kivohappy.png"))
    render(kivo.looking(), os.path.join(images, "kivolooking.png"))
    render(cal.calendar(), os.path.join(images, "calendar.png"))
    for category in market.CATEGORY_COLOURS:
        for variant in range(3):
            render(market.screenshot(category, variant), os.path.join(shots, f"{category}-{variant + 1}.png"))
    for index in range(len(market.AVATARS)):
        render(market.avatar(index), os.path.join(shots, f"avatar-{index + 1}.png"))

    # Two soft bell notes, falling a fourth: a run has ended.
    sound(os.path.join(sounds, "macro-end.mp3"), "Macro end",
          [(0.12, ["sine", "1318.5", "sine", "2637"]), (0.25, ["sine", "987.8", "sine", "1975.5"])],
          ["gain", "-n", "-6"])
    # Three rising plucked notes: the recorder is listening.
    sound(os.path.join(sounds, "recording-start.mp3"), "Recording start",
          [(0.2, ["pluck", "659.3"]), (0.2, ["pluck", "880"]), (0.38, ["pluck", "1318.5"])],
          ["gain", "-n", "-4"])

if __name__ == "__main__":
    main()
