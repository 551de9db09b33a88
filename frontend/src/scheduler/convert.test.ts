import { describe, expect, it } from 'vitest'
import { newTaskToRow, rowToTask, taskToRow } from './convert'
import { record } from './testBackend'
import type { SchedulerTask } from './types'

const COLUMNS = [
  'id',
  'name',
  'macro_file_path',
  'macro_name',
  'is_active',
  'task_type',
  'abs_time',
  'abs_start_date',
  'abs_repeat',
  'abs_repeat_value',
  'abs_repeat_unit',
  'abs_repeat_interval',
  'abs_repeat_count',
  'abs_current_repetition',
  'rel_delay',
  'rel_repeat',
  'rel_repeat_interval',
  'rel_repeat_count',
  'rel_current_repetition',
  'last_execution',
  'next_execution',
  'execution_count',
  'failed_executions',
  'created_at',
  'updated_at',
]

const task = (over: Partial<SchedulerTask> = {}): SchedulerTask => ({
  id: 'a',
  name: 'A',
  macroFilePath: 'm',
  macroName: 'M',
  isActive: true,
  taskType: 'absolute',
  executionCount: 2,
  createdAt: 10,
  updatedAt: 20,
  ...over,
})

describe('task ↔ record', () => {
  it('writes all 25 members in the table order, unfilled values as null', () => {
    const row = taskToRow(
      task({
        absoluteSchedule: {
          time: '08:15',
          startDate: '2026-01-02',
          repeat: false,
          repeatValue: 0,
          repeatUnit: '',
          repeatCount: 0,
        },
        lastExecution: 0,
        failedExecutions: 0,
      }),
    )
    expect(Object.keys(row)).toEqual(COLUMNS)
    expect(row).toMatchObject({
      abs_time: '08:15',
      abs_start_date: '2026-01-02',
      abs_repeat: null,
      abs_repeat_value: null,
      abs_repeat_unit: null,
      abs_repeat_count: null,
      rel_delay: null,
      last_execution: null,
      failed_executions: null,
      execution_count: 2,
    })
  })

  it('reads back a repeat of false and a count of 0 as no repetition', () => {
    const back = rowToTask(
      taskToRow(
        task({
          absoluteSchedule: {
            time: '08:15',
            startDate: '2026-01-02',
            repeat: false,
            repeatValue: 1,
            repeatUnit: 'hours',
            repeatCount: 0,
          },
        }),
      ),
    )
    expect(back.absoluteSchedule).toEqual({
      time: '08:15',
      startDate: '2026-01-02',
      repeat: false,
      repeatValue: 1,
      repeatUnit: 'hours',
      repeatInterval: null,
      repeatCount: null,
      currentRepetition: null,
    })
  })

  it.each([
    [
      'no abs_time: no absolute schedule',
      { abs_start_date: '2026-01-02', abs_repeat: true },
      'absoluteSchedule',
      undefined,
    ],
    ['a delay of 0: no relative schedule', { rel_delay: 0, rel_repeat: true }, 'relativeSchedule', undefined],
    [
      'defaults of an absolute schedule',
      { abs_time: '09:00' },
      'absoluteSchedule',
      {
        time: '09:00',
        startDate: '',
        repeat: false,
        repeatValue: 1,
        repeatUnit: 'minutes',
        repeatInterval: null,
        repeatCount: null,
        currentRepetition: null,
      },
    ],
    [
      'a relative schedule',
      { rel_delay: 30, rel_repeat_interval: 60 },
      'relativeSchedule',
      { delay: 30, repeat: false, repeatInterval: 60, repeatCount: null, currentRepetition: null },
    ],
  ])('%s', (_name, over, key, expected) => {
    expect(rowToTask(record(over))[key as keyof SchedulerTask]).toEqual(expected)
  })

  it.each([
    [true, true],
    [1, true],
    ['1', true],
    [false, false],
    [0, false],
    ['true', false],
  ])('reads is_active %j as %s', (value, expected) => {
    expect(rowToTask(record({ is_active: value as boolean })).isActive).toBe(expected)
  })

  it('stores a new task switched off, never run, with only the schedule it was given', () => {
    const row = newTaskToRow({
      name: 'N',
      macroFilePath: 'm',
      macroName: 'M',
      taskType: 'relative',
      relativeSchedule: { delay: 45, repeat: true, repeatInterval: 600, repeatCount: 2 },
    })
    expect(row).toEqual({
      ...Object.fromEntries(
        COLUMNS.filter((c) => !['id', 'created_at', 'updated_at'].includes(c)).map((c) => [c, null]),
      ),
      name: 'N',
      macro_file_path: 'm',
      macro_name: 'M',
      is_active: false,
      task_type: 'relative',
      rel_delay: 45,
      rel_repeat: true,
      rel_repeat_interval: 600,
      rel_repeat_count: 2,
      execution_count: 0,
    })
  })
})
