// Durations of the scheduler: units, their sizes in seconds and the short
// texts the task rows show.
import type { RepeatUnit } from './types'

export const UNIT_SECONDS: Record<RepeatUnit, number> = { seconds: 1, minutes: 60, hours: 3600, days: 86_400 }

export function isRepeatUnit(unit: unknown): unit is RepeatUnit {
  return typeof unit === 'string' && Object.prototype.hasOwnProperty.call(UNIT_SECONDS, unit)
}

/** The duration in seconds; an unknown unit gives 0. */
export function intervalToSeconds(value: number, unit: string): number {
  return isRepeatUnit(unit) ? value * UNIT_SECONDS[unit] : 0
}

/** The largest whole unit of a duration, the rest dropped. */
export function secondsToLargestUnit(seconds: number): { value: number; unit: RepeatUnit } {
  for (const unit of ['days', 'hours', 'minutes'] as const) {
    if (seconds >= UNIT_SECONDS[unit]) return { value: Math.floor(seconds / UNIT_SECONDS[unit]), unit }
  }
  return { value: seconds, unit: 'seconds' }
}

/** "1 j 2h", "3 h 5 min", "1 min 30 s", "12 s"; the letter "j" in every language. */
export function durationText(ms: number): string {
  if (!(ms > 0)) return '0 s'
  const total = Math.floor(ms / 1000)
  const d = Math.floor(total / 86_400)
  const h = Math.floor((total % 86_400) / 3600)
  const m = Math.floor((total % 3600) / 60)
  const s = total % 60
  if (d > 0) return h > 0 ? `${d}j ${h}h` : `${d} j`
  if (h > 0) return m > 0 ? `${h} h ${m} min` : `${h} h`
  if (m > 0) return s > 0 ? `${m} min ${s} s` : `${m} min`
  return `${s} s`
}
