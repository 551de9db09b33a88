#!/usr/bin/python3
"""The image search of the matching benchmark as a script would write it with python3-opencv:
decode the template, grey both pictures, equalise them, one TM_CCOEFF_NORMED pass, the best
spot. Prints the median seconds of one search and the centre it found.

Usage: matching_cv.py SCREEN.png TEMPLATE.png [ROUNDS]
"""
import statistics
import sys
import time

import cv2
import numpy as np


def main():
    screen_path, template_path = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    screen = cv2.imread(screen_path, cv2.IMREAD_COLOR)
    with open(template_path, "rb") as f:
        template_bytes = np.frombuffer(f.read(), dtype=np.uint8)
    times = []
    centre = None
    for _ in range(rounds):
        start = time.perf_counter()
        template = cv2.imdecode(template_bytes, cv2.IMREAD_COLOR)
        screen_grey = cv2.equalizeHist(cv2.cvtColor(screen, cv2.COLOR_BGR2GRAY))
        template_grey = cv2.equalizeHist(cv2.cvtColor(template, cv2.COLOR_BGR2GRAY))
        scores = cv2.matchTemplate(screen_grey, template_grey, cv2.TM_CCOEFF_NORMED)
        _, best, _, spot = cv2.minMaxLoc(scores)
        times.append(time.perf_counter() - start)
        centre = (spot[0] + template.shape[1] // 2, spot[1] + template.shape[0] // 2)
    print(f"{statistics.median(times):.6f} {centre[0]} {centre[1]} {best:.4f}")


if __name__ == "__main__":
    main()
