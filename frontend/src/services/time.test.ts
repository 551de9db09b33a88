import { describe, expect, it } from 'vitest'
import { countdownParts, DAY_MS, formatCountdown, formatTimeAgo, HOUR_MS, MINUTE_MS, relativeAge } from './time'

// A translator that shows the key and its count, so the tests see which text was chosen.
const t = (key: string, named?: Record<string, unknown>) =>
  named && 'count' in named ? `${key.split('.').pop()}(${named.count})` : (key.split('.').pop() as string)

const NOW = Date.UTC(2024, 5, 15, 12, 0, 0)
const S = 1000

describe('formatTimeAgo', () => {
  it.each([
    ['in the future', -60 * S, 'now'],
    ['2 s ago', 2 * S, 'now'],
    ['3 s ago', 3 * S, 'secondsAgo(3)'],
    ['59 s ago', 59 * S, 'secondsAgo(59)'],
    ['1 min ago', 60 * S, 'minutesAgo(1)'],
    ['4 min 30 s ago', 4 * MINUTE_MS + 30 * S, 'minutesAgo(4) 30 sec'],
    ['exactly 5 min ago', 5 * MINUTE_MS, 'minutesAgo(5)'],
    ['5 min 30 s ago', 5 * MINUTE_MS + 30 * S, 'minutesAgo(5)'],
    ['59 min 59 s ago', 59 * MINUTE_MS + 59 * S, 'minutesAgo(59)'],
    ['23 h ago', 23 * HOUR_MS + 59 * MINUTE_MS, 'hoursAgo(23)'],
    ['6 days ago', 6 * DAY_MS, 'daysAgo(6)'],
    ['7 days ago', 7 * DAY_MS, 'weeksAgo(1)'],
    ['27 days ago', 27 * DAY_MS, 'weeksAgo(3)'],
    ['29 days ago', 29 * DAY_MS, 'monthsAgo(1)'],
    ['90 days ago', 90 * DAY_MS, 'monthsAgo(2)'],
  ])('%s', (_name, ago, text) => {
    expect(formatTimeAgo(NOW - ago, t, NOW)).toBe(text)
  })

  it('accepts dates and ISO texts', () => {
    expect(formatTimeAgo(new Date(NOW - 10 * S), t, NOW)).toBe('secondsAgo(10)')
    expect(formatTimeAgo(new Date(NOW - HOUR_MS).toISOString(), t, NOW)).toBe('hoursAgo(1)')
  })
})

describe('relativeAge', () => {
  it.each([
    [1 * S, { value: 0, unit: 's' }],
    [30 * S, { value: 30, unit: 's' }],
    [4 * MINUTE_MS + 30 * S, { value: 4, unit: 'm' }],
    [5 * HOUR_MS, { value: 5, unit: 'h' }],
    [3 * DAY_MS, { value: 3, unit: 'j' }],
    [14 * DAY_MS, { value: 2, unit: 'sem' }],
    [200 * DAY_MS, { value: 6, unit: 'mois' }],
  ])('%d ms ago', (ago, age) => {
    expect(relativeAge(NOW - ago, NOW)).toEqual(age)
  })
})

describe('formatCountdown', () => {
  it.each([
    ['a time in the past', -S, 'expired'],
    ['exactly now', 0, 'expired'],
    ['1 day and 0 hours', DAY_MS + 30 * MINUTE_MS, '1j'],
    ['2 days 5 hours', 2 * DAY_MS + 5 * HOUR_MS + 10 * MINUTE_MS, '2j 5h'],
    ['31 days', 31 * DAY_MS, '31j'],
    ['2 hours 5 minutes', 2 * HOUR_MS + 5 * MINUTE_MS + 20 * S, '2h 5min'],
    ['3 hours', 3 * HOUR_MS + 40 * S, '3h'],
    ['4 minutes 10 seconds', 4 * MINUTE_MS + 10 * S, '4min 10s'],
    ['4 minutes', 4 * MINUTE_MS + 500, '4min'],
    ['59 seconds', 59 * S + 999, '59s'],
  ])('%s', (_name, left, text) => {
    expect(formatCountdown(NOW + left, t, NOW)).toBe(text)
  })
})

describe('countdownParts', () => {
  it('is null once the target has passed', () => {
    expect(countdownParts(NOW, NOW)).toBeNull()
    expect(countdownParts(NOW - S, NOW)).toBeNull()
  })

  it.each([
    [150 * DAY_MS + 3 * HOUR_MS, { days: 99, hours: 3, minutes: 0, seconds: 0 }],
    [DAY_MS + 2 * HOUR_MS + 3 * MINUTE_MS + 4 * S, { days: 1, hours: 2, minutes: 3, seconds: 4 }],
    [45 * S, { days: 0, hours: 0, minutes: 0, seconds: 45 }],
  ])('splits %d ms', (left, parts) => {
    expect(countdownParts(NOW + left, NOW)).toEqual(parts)
  })
})
