import { describe, expect, it } from 'vitest'
import type { EditorAction } from '@/macros'
import {
  applyDelayChoice,
  delayDestination,
  delayInsertIndex,
  duplicateRow,
  gapDelays,
  modifyAllDelays,
  modifyAllDelaysToast,
  moveDelay,
  moveRow,
  newDelay,
  rowInsertIndex,
  type DelayChoice,
} from './listEdits'
import { convertFromMilliseconds, formatTime, getBestUnit } from './delayUnits'
import { readRepeatSettings, writeRepeatSettings } from './repeatSettings'
import { createListUndo } from './listUndo'
import { createListEditing } from './listEditing'

// A list written as text: capital letters are rows, "<n><unit>" a delay with that id ("d" + position).
function list(text: string): EditorAction[] {
  return text.split(' ').map((word, i) => {
    const m = /^(\d+(?:\.\d+)?)(ms|s|min)$/.exec(word)
    if (m) return { id: `d${i}`, type: 'delay', parameters: { duration: Number(m[1]), unit: m[2] }, repeat: 1 }
    return { id: word, type: 'left-click', parameters: {} }
  })
}
function shape(actions: EditorAction[]): string {
  return actions.map((a) => (a.type === 'delay' ? `${a.parameters.duration}${a.parameters.unit}` : a.id)).join(' ')
}
const totalMs = (actions: EditorAction[]) =>
  actions
    .filter((a) => a.type === 'delay')
    .reduce(
      (s, a) =>
        s +
        Number(a.parameters.duration) *
          ({ ms: 1, s: 1000, min: 60000 } as Record<string, number>)[String(a.parameters.unit)],
      0,
    )

describe('delay units', () => {
  it.each([
    [1500, { duration: 1500, unit: 'ms' }],
    [2000, { duration: 2, unit: 's' }],
    [60000, { duration: 1, unit: 'min' }],
    [90000, { duration: 90, unit: 's' }],
    [999, { duration: 999, unit: 'ms' }],
  ])('the best unit of %i ms', (ms, best) => {
    expect(getBestUnit(ms)).toEqual(best)
  })
  it.each([
    [450, '450ms'],
    [1499, '1s'],
    [1500, '2s'],
    [90000, '2m'],
    [3600000, '1h'],
    [86400000 * 2.4, '2d'],
  ])('formats %i ms as %s', (ms, text) => {
    expect(formatTime(ms)).toBe(text)
  })
  it('splits milliseconds into minutes, seconds and the rest', () => {
    expect(convertFromMilliseconds(61234)).toEqual({ minutes: 1, seconds: 1, milliseconds: 234 })
  })
})

describe('gaps', () => {
  it('adds a trailing then a leading delay as stubs around the rows', () => {
    let actions = list('A B')
    actions = [
      ...actions.slice(0, delayInsertIndex(actions, 2)),
      newDelay(),
      ...actions.slice(delayInsertIndex(actions, 2)),
    ]
    actions = [
      ...actions.slice(0, delayInsertIndex(actions, 0)),
      newDelay(),
      ...actions.slice(delayInsertIndex(actions, 0)),
    ]
    expect(shape(actions)).toBe('100ms A B 100ms')
    expect(gapDelays(actions, 0)).toHaveLength(1)
    expect(gapDelays(actions, 1)).toHaveLength(0)
    expect(gapDelays(actions, 2)).toHaveLength(1)
  })
  it('puts a new delay right after the row above and a new row right before the row below', () => {
    const actions = list('A 200ms B')
    expect(delayInsertIndex(actions, 1)).toBe(1)
    expect(rowInsertIndex(actions, 1)).toBe(2)
    expect(rowInsertIndex(actions, 2)).toBe(3)
    expect(rowInsertIndex(actions, 0)).toBe(0)
  })
  it('duplicates a row before the delay that follows it', () => {
    const out = duplicateRow(list('A 200ms B'), 'A')
    expect(out.map((a) => a.type)).toEqual(['left-click', 'left-click', 'delay', 'left-click'])
    expect(out[1].id).not.toBe('A')
  })
})

describe('moving a row', () => {
  it.each([
    // from, to, before, after the move (delays stay where the row was, the landing gap keeps its delay above)
    ['A 100ms B 200ms C D', 1, 3, 'A 100ms 200ms C D B'],
    ['A 100ms B 200ms C', 1, 2, 'A 100ms 200ms C B'],
    ['A 100ms B 200ms C', 1, 0, 'B A 100ms 200ms C'],
    ['A B C 300ms D', 0, 2, 'B C 300ms A D'],
    ['A B C 300ms D', 3, 1, 'A D B C 300ms'],
    ['50ms A B', 0, 1, '50ms B A'],
    ['A 100ms B 9ms', 1, 0, 'B A 100ms 9ms'],
  ])('%s: row %i to %i gives %s, with no wait lost or counted twice', (text, from, to, expected) => {
    const before = list(text)
    const move = moveRow(before, from, to)
    expect(move && shape(move.actions)).toBe(expected)
    expect(totalMs(move!.actions)).toBe(totalMs(before))
  })

  it.each([
    [-1, 0],
    [0, 3],
    [1, 1],
    [0.5, 1],
  ])('ignores the move %s to %s', (from, to) => {
    expect(moveRow(list('A 5ms B C'), from, to)).toBeNull()
  })

  it('names the delays that were beside the row, which the choices act on', () => {
    const move = moveRow(list('A 100ms B 200ms C'), 1, 2)!
    expect(move.before).toEqual(['d1'])
    expect(move.after).toEqual(['d3'])
    expect(moveRow(list('A B 200ms C'), 1, 0)!.before).toEqual([])
  })

  it.each<[DelayChoice, string]>([
    ['keep-before', 'A 100ms C B'],
    ['keep-after', 'A 200ms C B'],
    ['merge', 'A 300ms C B'],
    ['delete', 'A C B'],
  ])('%s leaves %s when a row moves down by one', (choice, expected) => {
    const move = moveRow(list('A 100ms B 200ms C'), 1, 2)!
    expect(shape(applyDelayChoice(move.actions, move, choice))).toBe(expected)
  })

  it('merges in the best unit and keeps the delay that was before', () => {
    const move = moveRow(list('A 500ms B 1.5s C'), 1, 0)!
    const out = applyDelayChoice(move.actions, move, 'merge')
    expect(shape(out)).toBe('B A 2s C')
    expect(out[2].id).toBe('d1')
  })

  it('cancelling the choice brings the row and its delays back exactly', () => {
    let actions = list('A 100ms B 200ms C')
    const original = actions
    const editing = createListEditing({
      read: () => actions,
      write: (a) => (actions = a),
      defaultParameters: () => ({}),
    })
    editing.moveAction(1, 2)
    expect(editing.delayChoice.value).toEqual({ isOpen: true, hasDelayBefore: true, hasDelayAfter: true })
    editing.cancelDelayChoice()
    expect(actions).toEqual(original)
    expect(editing.delayChoice.value.isOpen).toBe(false)
  })

  it('asks nothing when the row had no delay beside it, and applies the choice to the list as it is', () => {
    let actions = list('A B 200ms C')
    const editing = createListEditing({
      read: () => actions,
      write: (a) => (actions = a),
      defaultParameters: () => ({}),
    })
    editing.moveAction(0, 2)
    expect(editing.delayChoice.value.isOpen).toBe(false)
    expect(shape(actions)).toBe('B 200ms C A')
    editing.moveAction(1, 0)
    expect(shape(actions)).toBe('C B 200ms A')
    expect(editing.delayChoice.value).toMatchObject({ isOpen: true, hasDelayBefore: true, hasDelayAfter: false })
    editing.chooseDelay('delete')
    expect(shape(actions)).toBe('C B A')
  })

  it('resets an action to its defaults and flips its enabled flag', () => {
    let actions = [
      { id: 'a', type: 'left-click', parameters: { x: 5 }, repeat: 4, description: 'mine' },
    ] as EditorAction[]
    const editing = createListEditing({
      read: () => actions,
      write: (a) => (actions = a),
      defaultParameters: (type) => ({ of: type }),
    })
    editing.resetAction('a')
    expect(actions[0]).toMatchObject({ parameters: { of: 'left-click' }, repeat: 1, description: '' })
    editing.toggleActionEnabled('a')
    editing.toggleActionEnabled('a')
    editing.toggleActionEnabled('a')
    expect(actions[0].isEnabled).toBe(false)
  })
})

describe('moving a delay', () => {
  it.each([
    ['A 1s B 500ms C', 1, 4, 'A B 1500ms C'],
    ['A 1s B 59s C', 1, 4, 'A B 1min C'],
    ['A 1s B C', 1, 4, 'A B C 1s'],
    ['A 1s B C', 1, 0, '1s A B C'],
    ['A 0ms B 0ms C', 1, 4, 'A B 0ms 0ms C'],
  ])('%s: delay %i to %i gives %s', (text, from, to, expected) => {
    expect(shape(moveDelay(list(text), from, to))).toBe(expected)
  })
  it('lands before the first row, after the last delays, or after the delays of the row above', () => {
    const actions = list('5ms A 1s B C 2s')
    expect(delayDestination(actions, 0)).toBe(1)
    expect(delayDestination(actions, 1)).toBe(3)
    expect(delayDestination(actions, 3)).toBe(6)
  })
})

describe('modify all delays', () => {
  // A result that is not whole in its unit is stored as whole milliseconds, which the engine runs.
  it.each([
    [2, 'A 50ms 1500ms B 30000ms 0ms', 3],
    [1.5, 'A 67ms 2s B 40000ms 0ms', 3],
    [0.5, 'A 200ms 6s B 2min 0ms', 3],
    [1.25, 'A 80ms 2400ms B 48000ms 0ms', 3],
  ])('by %s gives %s', (factor, expected, changed) => {
    const actions = list('A 100ms 3s B 1min 0ms')
    actions[1].parameters.duration = '100'
    const out = modifyAllDelays(actions, factor)
    expect(out.changed).toBe(changed)
    expect(shape(out.actions)).toBe(expected)
    for (const a of out.actions) if (a.type === 'delay') expect(Number.isInteger(a.parameters.duration)).toBe(true)
  })
  it('stores x2 on a 3 s delay as 1500 ms', () => {
    const out = modifyAllDelays(list('A 3s'), 2)
    expect(out.actions[1].parameters).toEqual({ duration: 1500, unit: 'ms' })
  })
  it('rounds milliseconds also when the unit is absent', () => {
    const out = modifyAllDelays([{ id: 'd', type: 'delay', parameters: { duration: 100 } }], 1.5)
    expect(out.actions[0].parameters.duration).toBe(67)
  })
  it.each([
    [1.25, 3, 'macroEditor.delaysAccelerated', 'x1.25', 'success'],
    [2, 1, 'macroEditor.delaysAccelerated', 'x2', 'success'],
    [0.5, 1, 'macroEditor.delaysSlowed', '2x', 'success'],
    [2, 0, 'macroEditor.noDelaysFound', 'x2', 'info'],
  ])('by %s with %i changed shows %s', (factor, changed, key, multiplier, type) => {
    expect(modifyAllDelaysToast(factor, changed)).toEqual({ key, multiplier, type })
  })
  it('changes nothing when there is no positive delay', () => {
    const actions = list('A 0ms B')
    expect(modifyAllDelays(actions, 2)).toEqual({ actions, changed: 0 })
  })
})

describe('repeat settings', () => {
  const write = (from: Record<string, unknown>, change: Partial<ReturnType<typeof readRepeatSettings>>) =>
    writeRepeatSettings(from, { ...readRepeatSettings(from), ...change })
  it.each([
    [{ x: 1 }, {}, { x: 1 }],
    [{ x: 1, repeatDelayMs: 50 }, {}, { x: 1 }],
    [
      {},
      { mode: 'random' as const, minMs: 100, maxMs: 20 },
      { repeatDelayMode: 'random', repeatDelayMinMs: 20, repeatDelayMaxMs: 100 },
    ],
    [{}, { fixedMs: 75 }, { repeatDelayMode: 'fixed', repeatDelayMs: 75 }],
    [{}, { infinite: true }, { repeatInfinite: true }],
  ])('%o changed by %o stores %o', (from, change, stored) => {
    expect(write(from, change)).toEqual(stored)
  })
  it.each([
    [{ repeatDelayMs: 4000000 }, 3600000],
    [{ repeatDelayMs: -3 }, 0],
    [{ repeatDelayMs: 12.6 }, 13],
    [{ repeatDelayMs: 'x' }, 50],
  ])('reads %o as %i ms', (params, ms) => {
    expect(readRepeatSettings(params).fixedMs).toBe(ms)
  })
  it('reads min and max from the fixed delay and puts them in order', () => {
    expect(readRepeatSettings({ repeatDelayMs: 80 })).toMatchObject({ minMs: 80, maxMs: 80, mode: 'fixed' })
    expect(readRepeatSettings({ repeatDelayMode: 'random', repeatDelayMinMs: 90, repeatDelayMaxMs: 10 })).toMatchObject(
      { minMs: 10, maxMs: 90 },
    )
  })
})

describe('list undo', () => {
  const step = (n: number) => list(Array.from({ length: n + 1 }, (_, i) => `R${i}`).join(' '))
  it('undoes edits less than 700 ms apart together and later edits one by one, and redoes them', () => {
    let now = 1000
    const undo = createListUndo(() => now)
    undo.ensure('t', step(0))
    for (const [n, at] of [
      [1, 1000],
      [2, 1300],
      [3, 1900],
      [4, 2600],
    ]) {
      now = at
      undo.observe('t', step(n))
    }
    expect(undo.undo('t')?.length).toBe(4)
    expect(undo.undo('t')?.length).toBe(1)
    expect(undo.canUndo('t')).toBe(false)
    expect(undo.undo('t')).toBeNull()
    expect(undo.redo('t')?.length).toBe(4)
    undo.observe('t', step(3))
    expect(undo.canRedo('t')).toBe(true)
  })
  it('records nothing for the list it just handed back and forgets the redo steps on a new edit', () => {
    let now = 0
    const undo = createListUndo(() => now)
    undo.ensure('t', step(0))
    undo.observe('t', step(1))
    const back = undo.undo('t')!
    undo.observe('t', back)
    expect(undo.canRedo('t')).toBe(true)
    now = 10
    undo.observe('t', step(2))
    expect(undo.canRedo('t')).toBe(false)
  })
  it('drops the oldest step beyond one hundred', () => {
    let now = 0
    const undo = createListUndo(() => now)
    undo.ensure('t', step(0))
    for (let n = 1; n <= 101; n++) {
      now += 1000
      undo.observe('t', step(n))
    }
    let last: EditorAction[] | null = null
    let count = 0
    for (let r = undo.undo('t'); r; r = undo.undo('t')) {
      last = r
      count++
    }
    expect(count).toBe(100)
    expect(last?.length).toBe(2)
  })
  it('rebase moves the baseline without a step, and clear forgets the tab', () => {
    const undo = createListUndo(() => 0)
    undo.ensure('t', step(0))
    undo.rebase('t', step(5))
    expect(undo.canUndo('t')).toBe(false)
    undo.observe('t', step(5))
    expect(undo.canUndo('t')).toBe(false)
    undo.observe('t', step(1))
    expect(undo.undo('t')?.length).toBe(6)
    undo.clear('t')
    expect(undo.canUndo('t')).toBe(false)
  })
})
