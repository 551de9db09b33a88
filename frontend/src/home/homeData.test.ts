import { describe, expect, it } from 'vitest'
import { fullDateTime } from '@/services/time'
import {
  activeTasks,
  barHeight,
  chartBuckets,
  formatDuration,
  isScheduledRun,
  lastRunAge,
  nextRunPieces,
  nextScheduledTask,
  runStatus,
  successRate,
  type HistoryRow,
  type HomeTask,
} from './homeData'

const row = (over: Partial<HistoryRow>): HistoryRow => ({
  id: 1,
  task_id: 'manual',
  macro_file_path: 'macro_id:abc',
  macro_name: 'M',
  timestamp: 0,
  success: true,
  execution_count: 1,
  ...over,
})

// Wednesday 15 May 2024, 12:00 local time.
const NOW = new Date(2024, 4, 15, 12, 0, 0).getTime()
const at = (day: number, h: number, m: number) => new Date(2024, 4, day, h, m).getTime()

describe('four-day chart', () => {
  it('counts runs per local day, 23:59 and 00:01 on two days, oldest first', () => {
    const rows = [at(14, 23, 59), at(15, 0, 1), at(15, 9, 0), at(12, 10, 0), at(11, 23, 0)].map((t) =>
      row({ timestamp: t }),
    )
    expect(chartBuckets(rows, NOW, 'fr')).toEqual([
      { x: 'Dim', y: 1, isToday: false },
      { x: 'Lun', y: 0, isToday: false },
      { x: 'Mar', y: 1, isToday: false },
      { x: 'Mer', y: 2, isToday: true },
    ])
    expect(chartBuckets([], NOW, 'de').map((b) => b.x)).toEqual(['Sun', 'Mon', 'Tue', 'Wed'])
  })

  it('scales bars to the busiest day and keeps a stub for empty days', () => {
    const buckets = chartBuckets([], NOW, 'en')
    expect(buckets.map((b) => barHeight(b.y, buckets, 56))).toEqual([2, 2, 2, 2])
    const busy = [
      { x: 'a', y: 4, isToday: false },
      { x: 'b', y: 1, isToday: true },
    ]
    expect(barHeight(4, busy, 56)).toBe(56)
    expect(barHeight(1, busy, 56)).toBe(14)
  })
})

describe('cards', () => {
  it.each([
    [[], 100],
    [[row({ success: false, error_category: 'cancelled' })], 0],
    [[row({}), row({}), row({ success: false })], 67],
  ])('success rate of %j is %i', (rows, rate) => {
    expect(successRate(rows as HistoryRow[])).toBe(rate)
  })

  it.each([
    [NOW - 1000, '0 sec'],
    [NOW - 42_000, '42 sec'],
    [NOW - 5 * 60_000, '5 min'],
    [NOW - 3 * 3_600_000, '3 h'],
    [NOW - 2 * 86_400_000, '2 j'],
  ])('last run at %i reads %s', (timestamp, text) => {
    expect(lastRunAge([row({ timestamp: NOW - 10 * 86_400_000 }), row({ timestamp })], NOW)).toBe(text)
  })

  it('has no last run without rows or with a time that is no date', () => {
    expect(lastRunAge([], NOW)).toBeNull()
    expect(lastRunAge([row({ timestamp: Number.NaN })], NOW)).toBeNull()
  })

  const task = (id: string, nextExecution?: number, isActive = true): HomeTask => ({
    id,
    name: id,
    macroName: 'M',
    isActive,
    taskType: 'absolute',
    ...(nextExecution === undefined ? {} : { nextExecution }),
  })

  it('takes the earliest active next run, the first of equals', () => {
    const tasks = [
      task('a', NOW + 5000),
      task('b', NOW + 1000, false),
      task('c', NOW + 2000),
      task('d', NOW + 2000),
      task('e'),
    ]
    expect(nextScheduledTask(tasks)?.id).toBe('c')
    expect(nextScheduledTask([task('x')])).toBeUndefined()
  })

  it('shows only the parts of the countdown above zero', () => {
    const left = 2 * 86_400_000 + 5 * 60_000
    expect(nextRunPieces(NOW + left, NOW)).toEqual([
      { value: 2, unit: 'days' },
      { value: 5, unit: 'minutes' },
    ])
    expect(nextRunPieces(NOW - 1, NOW)).toBeNull()
  })

  it('lists at most five active tasks in the scheduler order', () => {
    const tasks = Array.from({ length: 8 }, (_, i) => task(`t${i}`, NOW, i !== 2))
    expect(activeTasks(tasks).map((t) => t.id)).toEqual(['t0', 't1', 't3', 't4', 't5'])
  })
})

describe('recent history rows', () => {
  it.each([
    [{ task_id: '3f6b2a10-8c4d-4e5f-9a7b-1c2d3e4f5a6b', macro_file_path: 'abc' }, true],
    [{ task_id: '3f6b2a10-8c4d-4e5f-9a7b-1c2d3e4f5a6b', macro_file_path: 'macro_id:abc' }, false],
    [{ task_id: 'short-id', macro_file_path: 'abc' }, false],
    [{ task_id: 'averyveryverylongidwithoutdash', macro_file_path: 'abc' }, false],
    [{ task_id: 'shortcut_3f6b2a10-8c4d-4e5f-9a7b-1c2d3e4f5a6b', macro_file_path: 'abc' }, false],
  ])('%j scheduled: %s', (over, scheduled) => {
    expect(isScheduledRun(row(over))).toBe(scheduled)
  })

  it.each([
    [{ success: true }, 'success'],
    [{ success: false, error_category: 'cancelled' }, 'stopped'],
    [{ success: false, error_category: 'timeout' }, 'failed'],
  ])('%j is %s', (over, status) => {
    expect(runStatus(row(over))).toBe(status)
  })

  it.each([
    [0, '< 1s'],
    [1, '< 1s'],
    [1.4, '1s'],
    [45, '45s'],
    [60, '60s'],
    [61, '1m 1s'],
    [754, '12m 34s'],
  ])('%d seconds read %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text)
  })

  it('writes the full date and time in the convention of the language', () => {
    const ms = new Date(2024, 0, 5, 9, 7, 3).getTime()
    expect(fullDateTime(ms, 'fr')).toBe('05/01/2024 09:07:03')
    expect(fullDateTime(ms, 'en')).toBe('01/05/2024, 09:07:03 AM')
  })
})
