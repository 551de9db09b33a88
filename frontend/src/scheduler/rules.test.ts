import { beforeAll, describe, expect, it } from 'vitest'
import { ScheduleRules as R } from './rules'
import type { AbsoluteSchedule, RelativeSchedule, SchedulerTask } from './types'

beforeAll(() => {
  process.env.TZ = 'Europe/Paris'
})

/** A local moment in Paris. */
const at = (text: string) => new Date(text).getTime()

function task(over: Partial<SchedulerTask> = {}): SchedulerTask {
  return {
    id: 't1',
    name: 'Task',
    macroFilePath: 'm1',
    macroName: 'Macro',
    isActive: true,
    taskType: 'absolute',
    lastExecution: null,
    nextExecution: null,
    executionCount: 0,
    failedExecutions: null,
    createdAt: 0,
    updatedAt: 0,
    ...over,
  }
}
const abs = (over: Partial<AbsoluteSchedule> = {}): AbsoluteSchedule => ({
  time: '10:30',
  startDate: '2026-03-20',
  repeat: false,
  repeatValue: 1,
  repeatUnit: 'days',
  ...over,
})
const rel = (over: Partial<RelativeSchedule> = {}): RelativeSchedule => ({ delay: 30, repeat: false, ...over })

describe('absolute rule', () => {
  it.each([
    [
      'a one-off a minute ahead runs then',
      abs({ startDate: '2026-03-20', time: '10:31' }),
      null,
      '2026-03-20T10:30:00',
      '2026-03-20T10:31:00',
    ],
    ['a one-off passed a minute ago never runs', abs({ time: '10:29' }), null, '2026-03-20T10:30:00', null],
    [
      'daily, ran today at 10:30:04: tomorrow at 10:30',
      abs({ repeat: true }),
      '2026-03-20T10:30:04',
      '2026-03-20T10:31:00',
      '2026-03-21T10:30:00',
    ],
    // Paris moves to summer time in the night of 28 to 29 March 2026.
    [
      'daily across the spring change stays at 10:30 local',
      abs({ repeat: true }),
      '2026-03-28T10:30:02',
      '2026-03-28T11:00:00',
      '2026-03-29T10:30:00',
    ],
    [
      'daily across the autumn change stays at 10:30 local',
      abs({ repeat: true, startDate: '2026-10-01' }),
      '2026-10-24T10:30:01',
      '2026-10-24T12:00:00',
      '2026-10-25T10:30:00',
    ],
    [
      'daily, never ran, started a week ago: due at once',
      abs({ repeat: true, startDate: '2026-03-13' }),
      null,
      '2026-03-20T09:00:00',
      '2026-03-14T10:30:00',
    ],
    [
      'daily, ran at 09:00 after a week: tomorrow, not today',
      abs({ repeat: true, startDate: '2026-03-13' }),
      '2026-03-20T09:00:00',
      '2026-03-20T09:00:01',
      '2026-03-21T10:30:00',
    ],
    ['no minutes, no next run', abs({ time: '10' }), null, '2026-03-01T00:00:00', null],
    ['a day that does not exist, no next run', abs({ startDate: '2026-02-30' }), null, '2026-01-01T00:00:00', null],
    [
      'an unknown unit once the start has passed, no next run',
      abs({ repeat: true, repeatUnit: 'weeks' }),
      null,
      '2026-03-21T00:00:00',
      null,
    ],
    [
      'hourly after a run at 11:30 takes 12:30, not the past 11:30',
      abs({ repeat: true, repeatUnit: 'hours' }),
      '2026-03-20T11:30:03',
      '2026-03-20T11:30:05',
      '2026-03-20T12:30:00',
    ],
    [
      'every 10 minutes after hours away takes the next moment ahead',
      abs({ repeat: true, repeatUnit: 'minutes', repeatValue: 10 }),
      '2026-03-20T10:40:00',
      '2026-03-20T15:07:00',
      '2026-03-20T15:10:00',
    ],
    [
      'every 15 s, never ran, start long past: the next one ahead',
      abs({ repeat: true, repeatUnit: 'seconds', repeatValue: 15 }),
      null,
      '2026-03-20T10:31:07',
      '2026-03-20T10:31:15',
    ],
  ])('%s', (_name, schedule, last, now, expected) => {
    const t = task({ absoluteSchedule: schedule, lastExecution: last ? at(last) : null })
    expect(R.calculateNextExecution(t, at(now))).toBe(expected ? at(expected) : null)
  })

  it('never gives a sub-day repetition a moment at or before the last run', () => {
    const t = task({ absoluteSchedule: abs({ repeat: true, repeatUnit: 'hours' }) })
    let now = at('2026-03-20T10:30:00')
    const seen: number[] = []
    for (let run = 0; run < 30; run++) {
      t.lastExecution = now
      const next = R.calculateNextExecution(t, now + 500) as number
      expect(next).toBeGreaterThan(now + 500)
      seen.push(next)
      now = next
    }
    // Past midnight the series starts again one interval after 10:30.
    expect(seen.slice(12, 15).map((ms) => new Date(ms).toTimeString().slice(0, 5))).toEqual(['23:30', '00:30', '11:30'])
  })
})

describe('relative rule', () => {
  it.each([
    ['never ran, switched on at 12:00:00.200', rel(), null, '2026-03-20T12:00:00.200', '2026-03-20T12:00:31.000'],
    ['a whole second stays as it is', rel(), null, '2026-03-20T12:00:00.000', '2026-03-20T12:00:30.000'],
    [
      'repeating, ran 61 s ago: now plus the delay',
      rel({ repeat: true, repeatInterval: 600 }),
      '2026-03-20T11:58:59',
      '2026-03-20T12:00:00',
      '2026-03-20T12:00:30',
    ],
    [
      'repeating, ran 59 s ago: last plus the interval',
      rel({ repeat: true, repeatInterval: 600 }),
      '2026-03-20T11:59:01',
      '2026-03-20T12:00:00',
      '2026-03-20T12:09:01',
    ],
    ['no repetition, ran within twice the delay: none', rel(), '2026-03-20T11:59:01', '2026-03-20T12:00:00', null],
    [
      'no repetition, ran longer ago: now plus the delay',
      rel(),
      '2026-03-20T11:58:59',
      '2026-03-20T12:00:00',
      '2026-03-20T12:00:30',
    ],
  ])('%s', (_name, schedule, last, now, expected) => {
    const t = task({ taskType: 'relative', relativeSchedule: schedule, lastExecution: last ? at(last) : null })
    expect(R.calculateNextExecution(t, at(now))).toBe(expected ? at(expected) : null)
  })

  it('gives an inactive task, or one without its schedule, no next run', () => {
    expect(
      R.calculateNextExecution(task({ taskType: 'relative', relativeSchedule: rel(), isActive: false })),
    ).toBeNull()
    expect(R.calculateNextExecution(task({ taskType: 'relative', absoluteSchedule: abs() }))).toBeNull()
  })
})

describe('after a run', () => {
  const runs = (t: SchedulerTask, times: number) => {
    const seen: [number | null | undefined, boolean][] = []
    for (let i = 0; i < times; i++) {
      t.lastExecution = at('2026-03-20T12:00:00') + i * 600_000
      R.processTaskAfterExecution(t, t.lastExecution + 1000)
      seen.push([t.relativeSchedule?.currentRepetition ?? t.absoluteSchedule?.currentRepetition, t.isActive])
    }
    return seen
  }

  it('counts a repetition of 1 from a fresh countdown: two runs, then off', () => {
    const t = task({
      taskType: 'relative',
      relativeSchedule: rel({ repeat: true, repeatInterval: 600, repeatCount: 1 }),
    })
    R.prepareTaskForActivation(t)
    expect(t.relativeSchedule?.currentRepetition).toBe(2)
    expect(runs(t, 2)).toEqual([
      [1, true],
      [0, false],
    ])
    expect(t.nextExecution).toBeNull()
  })

  it('counts a repetition of 2 from an unset countdown: three runs, then off', () => {
    const t = task({
      taskType: 'relative',
      relativeSchedule: rel({ repeat: true, repeatInterval: 600, repeatCount: 2 }),
    })
    expect(runs(t, 3)).toEqual([
      [2, true],
      [1, true],
      [0, false],
    ])
  })

  it.each([
    ['a one-off absolute task', task({ absoluteSchedule: abs() }), false],
    [
      'a relative task that repeats without an interval',
      task({ taskType: 'relative', relativeSchedule: rel({ repeat: true }) }),
      false,
    ],
    ['an absolute task repeating without a limit', task({ absoluteSchedule: abs({ repeat: true }) }), true],
  ])('%s stays active: %s', (_name, t, stays) => {
    for (let i = 0; i < 5; i++) {
      t.lastExecution = at('2026-03-21T10:30:00') + i * 86_400_000
      R.processTaskAfterExecution(t, t.lastExecution + 1000)
    }
    expect(t.isActive).toBe(stays)
    expect(t.nextExecution === null).toBe(!stays)
  })

  it('resets the countdowns of both schedules on switching on, only when active', () => {
    const both = task({
      absoluteSchedule: abs({ repeatCount: 3, currentRepetition: 0 }),
      relativeSchedule: rel({ repeatCount: 5, currentRepetition: 1 }),
    })
    R.prepareTaskForActivation(both)
    expect([both.absoluteSchedule?.currentRepetition, both.relativeSchedule?.currentRepetition]).toEqual([4, 6])
    const off = task({ isActive: false, absoluteSchedule: abs({ repeatCount: 3, currentRepetition: 0 }) })
    R.prepareTaskForActivation(off)
    expect(off.absoluteSchedule?.currentRepetition).toBe(0)
  })
})
