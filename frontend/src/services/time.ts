// Relative times and countdowns, as pure functions of the date and "now", and
// the one form in which a full date and time is written in each language.
import { getLocale } from '@/i18n'

export type DateInput = number | Date | string
export type TranslateFn = (key: string, named?: Record<string, unknown>) => string

export const SECOND_MS = 1000
export const MINUTE_MS = 60 * SECOND_MS
export const HOUR_MS = 60 * MINUTE_MS
export const DAY_MS = 86_400_000
export const WEEK_MS = 604_800_000
export const MONTH_MS = 2_628_000_000

export type AgeUnit = 's' | 'm' | 'h' | 'j' | 'sem' | 'mois'

export function toMillis(date: DateInput): number {
  if (typeof date === 'number') return date
  if (date instanceof Date) return date.getTime()
  return new Date(date).getTime()
}

interface Elapsed {
  s: number
  m: number
  h: number
  d: number
  w: number
  mo: number
}

function elapsed(date: DateInput, now: number): Elapsed {
  const ms = toMillis(date)
  // An unreadable date reads as "just now" rather than as NaN units.
  const diff = Number.isFinite(ms) ? now - ms : 0
  const whole = (unit: number) => Math.trunc(diff / unit)
  return {
    s: whole(SECOND_MS),
    m: whole(MINUTE_MS),
    h: whole(HOUR_MS),
    d: whole(DAY_MS),
    w: whole(WEEK_MS),
    // Four weeks are less than a month of 2,628,000,000 ms: count at least one
    // month there rather than "0 months".
    mo: Math.max(1, whole(MONTH_MS)),
  }
}

const KEYS = 'components.recentFilesList'

export function formatTimeAgo(date: DateInput, t: TranslateFn, now: number = Date.now()): string {
  const { s, m, h, d, w, mo } = elapsed(date, now)
  if (s <= 2) return t(`${KEYS}.now`)
  if (s < 60) return t(`${KEYS}.secondsAgo`, { count: s })
  if (m < 5) {
    const rest = s % 60
    const text = t(`${KEYS}.minutesAgo`, { count: m })
    return rest !== 0 ? `${text} ${rest} sec` : text
  }
  if (m < 60) return t(`${KEYS}.minutesAgo`, { count: m })
  if (h < 24) return t(`${KEYS}.hoursAgo`, { count: h })
  if (d < 7) return t(`${KEYS}.daysAgo`, { count: d })
  if (w < 4) return t(`${KEYS}.weeksAgo`, { count: w })
  return t(`${KEYS}.monthsAgo`, { count: mo })
}

export function relativeAge(date: DateInput, now: number = Date.now()): { value: number; unit: AgeUnit } {
  const { s, m, h, d, w, mo } = elapsed(date, now)
  if (s <= 2) return { value: 0, unit: 's' }
  if (s < 60) return { value: s, unit: 's' }
  if (m < 60) return { value: m, unit: 'm' }
  if (h < 24) return { value: h, unit: 'h' }
  if (d < 7) return { value: d, unit: 'j' }
  if (w < 4) return { value: w, unit: 'sem' }
  return { value: mo, unit: 'mois' }
}

interface Left {
  days: number
  hours: number
  minutes: number
  seconds: number
}

/** Whole days left, then the hours, minutes and seconds of the rest of the day. */
function timeLeft(target: DateInput, now: number): Left | null {
  const ms = toMillis(target)
  if (!Number.isFinite(ms)) return null
  const left = ms - now
  if (left <= 0) return null
  const rest = left % DAY_MS
  return {
    days: Math.trunc(left / DAY_MS),
    hours: Math.trunc(rest / HOUR_MS),
    minutes: Math.trunc((rest % HOUR_MS) / MINUTE_MS),
    seconds: Math.trunc((rest % MINUTE_MS) / SECOND_MS),
  }
}

export function formatCountdown(target: DateInput, t: TranslateFn, now: number = Date.now()): string {
  const left = timeLeft(target, now)
  if (!left) return t('scheduler.status.expired')
  const { days, hours, minutes, seconds } = left
  if (days > 0) return hours > 0 ? `${days}j ${hours}h` : `${days}j`
  if (hours > 0) return minutes > 0 ? `${hours}h ${minutes}min` : `${hours}h`
  if (minutes > 0) return seconds > 0 ? `${minutes}min ${seconds}s` : `${minutes}min`
  return `${seconds}s`
}

export function countdownParts(target: DateInput, now: number = Date.now()): Left | null {
  const left = timeLeft(target, now)
  if (!left) return null
  const cap = (n: number) => Math.min(99, n)
  return { days: cap(left.days), hours: cap(left.hours), minutes: cap(left.minutes), seconds: cap(left.seconds) }
}

// One formatter per language: making one is far slower than using it, and long lists write many dates.
const dateTimeFormats = new Map<string, Intl.DateTimeFormat>()

/** Day, month, year, hours, minutes and seconds in the language's convention: the one form every view writes. */
export function fullDateTime(ms: number, locale: string = getLocale()): string {
  if (!Number.isFinite(ms)) return ''
  const tag = locale === 'fr' ? 'fr-FR' : 'en-US'
  let format = dateTimeFormats.get(tag)
  if (!format) {
    format = new Intl.DateTimeFormat(tag, {
      day: '2-digit',
      month: '2-digit',
      year: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    })
    dateTimeFormats.set(tag, format)
  }
  return format.format(new Date(ms))
}
