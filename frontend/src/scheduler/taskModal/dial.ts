// Hit tests of the time dial, from the pointer's offset to the dial's centre.

/** Angle clockwise from the top, in degrees 0 to 360. */
function angleOf(dx: number, dy: number): number {
  const degrees = (Math.atan2(dx, -dy) * 180) / Math.PI
  return degrees < 0 ? degrees + 360 : degrees
}

/** The hour under the pointer: outer ring 0–11, inner ring 12–23, none near the centre. */
export function hourAt(dx: number, dy: number): number | null {
  const distance = Math.hypot(dx, dy)
  if (distance <= 45) return null
  const position = Math.round(angleOf(dx, dy) / 30) % 12
  return distance > 75 ? position : position + 12
}

export function minuteAt(dx: number, dy: number): number | null {
  if (Math.hypot(dx, dy) < 30) return null
  return Math.round(angleOf(dx, dy) / 6) % 60
}

/** Where a dial label sits: `position` of `count` around a ring of `radius`. */
export function ringPoint(position: number, count: number, radius: number): { x: number; y: number } {
  const angle = (position / count) * 2 * Math.PI
  return { x: 120 + radius * Math.sin(angle), y: 120 - radius * Math.cos(angle) }
}
