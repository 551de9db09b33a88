// How the editors' number fields read what the user typed or scrolled.

/**
 * A typed value as the field stores it: the integer part of what was typed; the
 * default for anything that is not a number or is 0; never below the minimum.
 */
export function readTypedInteger(text: string, defaultValue: number, minValue: number): number {
  const parsed = Number.parseInt(text.trim(), 10)
  const value = Number.isNaN(parsed) || parsed === 0 ? defaultValue : parsed
  return Math.max(minValue, value)
}

/** One wheel notch over a field: up adds 10, down takes 10 away, never below the minimum. */
export function wheelStep(current: number, deltaY: number, minValue: number): number {
  const step = deltaY < 0 ? 10 : -10
  return Math.max(minValue, current + step)
}
