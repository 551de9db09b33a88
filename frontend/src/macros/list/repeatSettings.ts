import type { ActionParameters } from '@/macros'

export interface RepeatSettings {
  infinite: boolean
  mode: 'fixed' | 'random'
  fixedMs: number
  minMs: number
  maxMs: number
}

export const DEFAULT_REPEAT_DELAY_MS = 50
export const MAX_REPEAT_DELAY_MS = 3600000
const KEYS = ['repeatInfinite', 'repeatDelayMode', 'repeatDelayMs', 'repeatDelayMinMs', 'repeatDelayMaxMs']

/** A duration as stored: a whole number of milliseconds within bounds, or the fallback when it is not a number. */
export function clampDelay(value: unknown, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback
  return Math.min(MAX_REPEAT_DELAY_MS, Math.max(0, Math.round(value)))
}

export function readRepeatSettings(parameters: ActionParameters | undefined): RepeatSettings {
  const p = parameters ?? {}
  const fixedMs = clampDelay(p.repeatDelayMs, DEFAULT_REPEAT_DELAY_MS)
  let minMs = clampDelay(p.repeatDelayMinMs, fixedMs)
  let maxMs = clampDelay(p.repeatDelayMaxMs, Math.max(minMs, fixedMs))
  if (minMs > maxMs) [minMs, maxMs] = [maxMs, minMs]
  return {
    infinite: p.repeatInfinite === true,
    mode: p.repeatDelayMode === 'random' ? 'random' : 'fixed',
    fixedMs,
    minMs,
    maxMs,
  }
}

export function isDefaultRepeatDelay(s: RepeatSettings): boolean {
  return s.mode === 'fixed' && s.fixedMs === DEFAULT_REPEAT_DELAY_MS
}

/** New parameters carrying `settings`; keys that say nothing beyond the default are left out. */
export function writeRepeatSettings(
  parameters: ActionParameters | undefined,
  settings: RepeatSettings,
): ActionParameters {
  const next: ActionParameters = { ...(parameters ?? {}) }
  for (const key of KEYS) delete next[key]
  if (settings.infinite) next.repeatInfinite = true
  if (!isDefaultRepeatDelay(settings)) {
    next.repeatDelayMode = settings.mode
    if (settings.mode === 'random') {
      next.repeatDelayMinMs = Math.min(settings.minMs, settings.maxMs)
      next.repeatDelayMaxMs = Math.max(settings.minMs, settings.maxMs)
    } else {
      next.repeatDelayMs = settings.fixedMs
    }
  }
  return next
}

/** Whether the row repeats with a delay other than the default (the trigger then shows a clock). */
export function showsRepeatClock(repeat: number | undefined, settings: RepeatSettings): boolean {
  return (settings.infinite || (repeat ?? 1) > 1) && !isDefaultRepeatDelay(settings)
}
