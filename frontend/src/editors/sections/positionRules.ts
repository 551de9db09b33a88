// The random offset's bounds stay ordered: a minimum set above the maximum
// drags the maximum with it, and a maximum set below the minimum drags the
// minimum.
import { numberOr, type Parameters } from './editorContract'

export const OFFSET_KEYS = ['randomOffsetMinX', 'randomOffsetMaxX', 'randomOffsetMinY', 'randomOffsetMaxY'] as const
export type OffsetKey = (typeof OFFSET_KEYS)[number]

const PAIRS: Record<OffsetKey, { other: OffsetKey; isMin: boolean }> = {
  randomOffsetMinX: { other: 'randomOffsetMaxX', isMin: true },
  randomOffsetMaxX: { other: 'randomOffsetMinX', isMin: false },
  randomOffsetMinY: { other: 'randomOffsetMaxY', isMin: true },
  randomOffsetMaxY: { other: 'randomOffsetMinY', isMin: false },
}

export function isOffsetKey(key: string): key is OffsetKey {
  return (OFFSET_KEYS as readonly string[]).includes(key)
}

/** The keys to write when one offset bound is set to `value` (absent bounds read as 0). */
export function offsetChange(parameters: Parameters, key: OffsetKey, value: number): Parameters {
  const { other, isMin } = PAIRS[key]
  const current = numberOr(parameters[other], 0)
  return { [key]: value, [other]: isMin ? Math.max(value, current) : Math.min(value, current) }
}

/** Applies the ordering rule after `key` was set in `parameters` (the editors' update rule). */
export function keepOffsetsOrdered(parameters: Parameters, key: string): Parameters {
  if (!isOffsetKey(key)) return parameters
  const value = numberOr(parameters[key], 0)
  return { ...parameters, ...offsetChange(parameters, key, value) }
}
