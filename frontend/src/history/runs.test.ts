import { describe, expect, it } from 'vitest'
import type { ExecutionHistory } from '@/services/api/history'
import { isStoppedRun, macroIdOfRun, pageWindow, runDurationText, runFigures, runSourceOf } from './runs'

const UUID = '3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f'
const MACRO = '9b1d2e3f-aaaa-4bbb-8ccc-123456789abc'

function row(over: Partial<ExecutionHistory>): ExecutionHistory {
  return {
    id: 1,
    task_id: UUID,
    task_name: 'Task',
    macro_file_path: MACRO,
    macro_name: 'Macro',
    timestamp: 0,
    success: true,
    execution_count: 1,
    error_message: null,
    failed_action_id: null,
    failed_action_index: null,
    error_category: null,
    successful_action_count: null,
    ...over,
  }
}

describe('reading a stored run', () => {
  it.each([
    ['scheduler row (UUID task, bare macro id)', { task_id: UUID, macro_file_path: MACRO }, 'scheduled', null],
    [
      'scheduler row running a file path',
      { task_id: UUID, macro_file_path: '/home/u/my-macros/a.json' },
      'scheduled',
      null,
    ],
    ['background run', { task_id: `shortcut_${MACRO}`, macro_file_path: `macro_id:${MACRO}` }, 'manual', MACRO],
    [
      'shortcut task id without a macro reference',
      { task_id: `shortcut_${MACRO}`, macro_file_path: MACRO },
      'manual',
      null,
    ],
    ['editor run', { task_id: `editor_${MACRO}`, macro_file_path: `macro_id:${MACRO}` }, 'manual', MACRO],
    ['test row (12 characters)', { task_id: 'test-task-id', macro_file_path: 'test.vtq' }, 'manual', null],
    ['long id without a hyphen', { task_id: 'a'.repeat(36), macro_file_path: MACRO }, 'manual', null],
    [
      'exactly 20 characters with a hyphen',
      { task_id: 'abcdefghij-abcdefghi', macro_file_path: MACRO },
      'manual',
      null,
    ],
    ['21 characters with a hyphen', { task_id: 'abcdefghij-abcdefghij', macro_file_path: MACRO }, 'scheduled', null],
    ['bare prefix', { task_id: UUID, macro_file_path: 'macro_id:' }, 'manual', ''],
  ] as const)('%s', (_label, over, source, macroId) => {
    const r = row(over)
    expect(runSourceOf(r)).toBe(source)
    expect(macroIdOfRun(r)).toBe(macroId)
  })

  it.each([
    [false, 'cancelled', true],
    [false, 'timeout', false],
    [false, null, false],
    [true, 'cancelled', false],
  ] as const)('success %s with category %s: stopped %s', (success, category, stopped) => {
    expect(isStoppedRun(row({ success, error_category: category }))).toBe(stopped)
  })
})

describe('run figures of the details dialog', () => {
  it('counts a stopped run neither as success nor failure', () => {
    const rows = [
      row({ success: true }),
      row({ success: false, error_category: 'timeout' }),
      row({ success: false }),
      row({ success: false, error_category: 'cancelled' }),
    ]
    expect(runFigures(rows)).toEqual({ total: 4, successful: 1, failed: 2, stopped: 1, rate: 33 })
  })

  it('gives 0 when every run was stopped or there is none', () => {
    expect(runFigures([row({ success: false, error_category: 'cancelled' })]).rate).toBe(0)
    expect(runFigures([]).rate).toBe(0)
  })
})

describe('duration text and page window', () => {
  it.each([
    [0, '< 1s'],
    [1, '< 1s'],
    [2, '2s'],
    [60, '60s'],
    [61, '1m 1s'],
    [125, '2m 5s'],
  ])('%s seconds read %s', (n, text) => {
    expect(runDurationText(n)).toBe(text)
  })

  it.each([
    [5, 10, [1, 'ellipsis', 3, 4, 5, 6, 7, 'ellipsis', 10]],
    [1, 10, [1, 2, 3, 'ellipsis', 10]],
    [10, 10, [1, 'ellipsis', 8, 9, 10]],
    [1, 1, [1]],
    [2, 3, [1, 2, 3]],
    [4, 7, [1, 2, 3, 4, 5, 6, 7]],
  ] as const)('page %s of %s', (current, total, items) => {
    expect(pageWindow(current, total)).toEqual(items)
  })
})
