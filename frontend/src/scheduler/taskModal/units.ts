// Durations as the dialog shows them: whole seconds, or a count of one unit.
import type { TimeUnit } from './types'

export const UNIT_SECONDS: Record<TimeUnit, number> = { days: 86_400, hours: 3_600, minutes: 60, seconds: 1 }

export function isTimeUnit(unit: unknown): unit is TimeUnit {
  return typeof unit === 'string' && Object.prototype.hasOwnProperty.call(UNIT_SECONDS, unit)
}

export function intervalToSeconds(value: number, unit: string): number {
  return isTimeUnit(unit) ? value * UNIT_SECONDS[unit] : value
}

/** The largest unit that holds the duration at least once; the rest is dropped. */
export function secondsToLargestUnit(seconds: number): { value: number; unit: TimeUnit } {
  for (const unit of ['days', 'hours', 'minutes'] as const) {
    if (seconds >= UNIT_SECONDS[unit]) return { value: Math.floor(seconds / UNIT_SECONDS[unit]), unit }
  }
  return { value: seconds, unit: 'seconds' }
}

function two(n: number): string {
  return String(n).padStart(2, '0')
}

/** "YYYY-MM-DD" of the local calendar day of a date. */
export function localDateText(date: Date): string {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`
}

/** The local calendar day written as "YYYY-MM-DD", or null when no such day exists. */
export function parseLocalDate(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '')
  if (!match) return null
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])]
  const date = new Date(year, month - 1, day)
  // 2026-02-30 would roll over into March: such a day does not exist.
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null
  return date
}

export function timeText(hours: number, minutes: number): string {
  return `${two(hours)}:${two(minutes)}`
}

/** Hours and minutes of an "HH:MM" text, or null when it is not a time of day. */
export function parseTime(text: string): { hours: number; minutes: number } | null {
  const match = /^(\d{1,2}):(\d{1,2})$/.exec(text ?? '')
  if (!match) return null
  const hours = Number(match[1])
  const minutes = Number(match[2])
  if (hours > 23 || minutes > 59) return null
  return { hours, minutes }
}
