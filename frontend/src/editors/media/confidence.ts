// Image-match confidence: shown as a whole percentage, stored as a fraction.
export const CONFIDENCE_MIN = 1
export const CONFIDENCE_MAX = 99
export const CONFIDENCE_DEFAULT = 75

/** The percentage to show for a stored threshold: 75 when absent, a fraction up to 1 times 100. */
export function confidenceShown(stored: unknown): number {
  if (typeof stored !== 'number' || !Number.isFinite(stored)) return CONFIDENCE_DEFAULT
  return stored <= 1 ? Math.round(stored * 100) : Math.round(stored)
}

/**
 * The fraction to store for a typed percentage, kept within 1 to 99 %: a
 * threshold of 1 or more is one no match can reach.
 */
export function confidenceStored(percent: number): number {
  const bounded = Math.min(CONFIDENCE_MAX, Math.max(CONFIDENCE_MIN, Math.round(percent)))
  return bounded / 100
}

/** The text that tells how strict a confidence percentage is. */
export function confidenceLevelKey(percent: number): string {
  const level =
    percent >= 80 ? 'veryPrecise' : percent >= 60 ? 'balanced' : percent >= 40 ? 'permissive' : 'veryPermissive'
  return `editors.mouseAdvanced.confidenceLevel.${level}`
}
