import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import { countedActionIds, durationText, failureText, runMarks } from './executionMarks'

i18n.global.locale.value = 'fr'

const failedRun = {
  success: false,
  error_category: 'element_not_found',
  error_message: 'Image not found',
  failed_action_id: null as string | null,
  failed_action_index: null as number | null,
}
const passed = (id: string) => ({ node_id: id, edge_id: null, status: 'passed', error_message: null })
const failed = (id: string, message: string | null = null) => ({
  node_id: id,
  edge_id: null,
  status: 'failed',
  error_message: message,
})

describe('runMarks', () => {
  const ids = new Set(['a1', 'a2', 'a3'])
  const order = ['a1', 'a2', 'a3']

  it('marks every step and puts the failure on the failed step', () => {
    const marks = runMarks(failedRun, [passed('a1'), failed('a2', 'Template missing')], ids, order)
    expect(Object.fromEntries(marks.statuses)).toEqual({ a1: 'passed', a2: 'failed' })
    expect([...marks.errors.keys()]).toEqual(['a2'])
    expect(marks.errors.get('a2')).toBe(failureText('element_not_found', 'Template missing'))
    expect(marks.showResultPanel).toBe(false)
  })

  it('falls back on the run message for a failed step without its own, and on the failed action id', () => {
    const marks = runMarks({ ...failedRun, failed_action_id: 'a3' }, [failed('a2')], ids, order)
    expect(marks.errors.get('a2')).toBe(failureText('element_not_found', 'Image not found'))
    expect(marks.errors.get('a3')).toBe(failureText('element_not_found', 'Image not found'))
    expect(marks.statuses.get('a3')).toBe('failed')
  })

  it('shows the panel and marks the row at the failed index when the failed ids are gone', () => {
    const marks = runMarks({ ...failedRun, failed_action_index: 1 }, [passed('old1'), failed('old2')], ids, order)
    expect(marks.showResultPanel).toBe(true)
    expect(marks.statuses.get('a2')).toBe('failed')
    expect(marks.errors.get('a2')).toBe(failureText('element_not_found', 'Image not found'))
  })

  it('finds the row at the failed index by counting as the engine does: enabled actions, no wait or delay', () => {
    const list = [
      { id: 'A', type: 'left-click' },
      { id: 'd', type: 'delay' },
      { id: 'B', type: 'left-click' },
      { id: 'off', type: 'left-click', isEnabled: false },
      { id: 'w', type: 'wait' },
      { id: 'C', type: 'left-click', isEnabled: true },
    ]
    const marks = runMarks(
      { ...failedRun, failed_action_index: 2 },
      [failed('gone')],
      new Set(list.map((a) => a.id)),
      countedActionIds(list),
    )
    expect([...marks.errors.keys()]).toEqual(['gone', 'C'])
    expect(marks.statuses.get('B')).toBeUndefined()
    expect(marks.statuses.get('C')).toBe('failed')
  })

  it('shows the panel without a mark when the index is outside the list', () => {
    const marks = runMarks({ ...failedRun, failed_action_index: 7 }, [failed('gone')], ids, order)
    expect(marks.showResultPanel).toBe(true)
    expect(order.some((id) => marks.errors.has(id))).toBe(false)
  })

  it.each([
    [
      'a stopped run',
      { ...failedRun, error_category: 'cancelled', error_message: 'Execution stopped by user', failed_action_index: 0 },
    ],
    [
      'a successful run',
      { ...failedRun, success: true, error_category: null, error_message: null, failed_action_index: 0 },
    ],
  ])('%s gives statuses but no error map and no panel', (_, run) => {
    const marks = runMarks(run, [passed('a1'), failed('a2')], ids, order)
    expect(marks.errors.size).toBe(0)
    expect(marks.statuses.get('a2')).toBe('failed')
    expect(marks.showResultPanel).toBe(false)
  })

  it('collects the edges the run crossed', () => {
    const marks = runMarks(
      failedRun,
      [
        { ...passed('n1'), edge_id: 'e1' },
        { ...failed('n2'), edge_id: 'e2' },
      ],
      new Set(['n1', 'n2']),
      [],
    )
    expect([...marks.edges]).toEqual(['e1', 'e2'])
  })

  it('gives nothing without a run', () => {
    const marks = runMarks(null, [passed('a1')], ids, order)
    expect([marks.statuses.size, marks.errors.size, marks.showResultPanel]).toEqual([0, 0, false])
  })
})

describe('failureText', () => {
  it('joins the user message and its hint with one space', () => {
    const text = failureText('timeout', 'took too long')
    expect(text).toContain(' ')
    expect(text).not.toContain('took too long')
  })
  it('reads an absent category as unknown', () => {
    expect(failureText(null, '')).toBe(failureText('unknown', ''))
  })
})

describe('durationText', () => {
  it.each([
    [0, '0ms'],
    [999, '999ms'],
    [1000, '1.0s'],
    [1549, '1.5s'],
    [61_234, '61.2s'],
    [-1, ''],
    [undefined, ''],
    [Number.NaN, ''],
  ])('%s ms → %j', (ms, text) => {
    expect(durationText(ms)).toBe(text)
  })
})
