import { describe, expect, it } from 'vitest'
import type { EditorAction } from '@/macros/types'
import { childSectors, ring1Sector } from './radialGeometry'
import { buildActionCatalogue } from './catalogue'
import { exportFileName } from '../library/exportFile'
import { modifyAllDelays as scaleDelays, modifyAllDelaysToast } from '../list'
import { countRows, placeAction, type CatalogueMode } from './editorOps'

const factorName = (factor: number) => modifyAllDelaysToast(factor, 1).multiplier

const row = (id: string, over: Partial<EditorAction> = {}): EditorAction => ({
  id,
  type: 'left-click',
  parameters: {},
  ...over,
})
const wait = (id: string, duration: unknown = 100, unit?: string): EditorAction => ({
  id,
  type: 'delay',
  parameters: unit === undefined ? { duration } : { duration, unit },
})
const ids = (actions: EditorAction[]) => actions.map((action) => action.id)
const fresh = row('new', {
  type: 'type-text',
  category: 'Clavier',
  description: '',
  parameters: { text: '' },
  repeat: 1,
})

describe('placing an action from the catalogue', () => {
  // d0 leads, then rows a, b, c with delays after a (two) and after c.
  const list = [wait('d0'), row('a'), wait('d1'), wait('d2'), row('b'), row('c'), wait('d3')]
  it.each<[string, CatalogueMode, string[]]>([
    [
      'before the first row, after the leading delay',
      { kind: 'insert', slot: -1 },
      ['d0', 'new', 'a', 'd1', 'd2', 'b', 'c', 'd3'],
    ],
    [
      'after a row, past the delays that follow it',
      { kind: 'insert', slot: 0 },
      ['d0', 'a', 'd1', 'd2', 'new', 'b', 'c', 'd3'],
    ],
    ['after a row with no delay', { kind: 'insert', slot: 1 }, ['d0', 'a', 'd1', 'd2', 'b', 'new', 'c', 'd3']],
    ['after the last row, at the end', { kind: 'insert', slot: 3 }, ['d0', 'a', 'd1', 'd2', 'b', 'c', 'd3', 'new']],
    ['from the add-action row', { kind: 'append' }, ['d0', 'a', 'd1', 'd2', 'b', 'c', 'd3', 'new']],
  ])('%s', (_, mode, expected) => {
    expect(ids(placeAction(list, fresh, mode))).toEqual(expected)
    expect(ids(list)).toEqual(['d0', 'a', 'd1', 'd2', 'b', 'c', 'd3'])
  })

  it('lands in an empty list from any gap', () => {
    expect(ids(placeAction([], fresh, { kind: 'insert', slot: -1 }))).toEqual(['new'])
    expect(ids(placeAction([wait('d')], fresh, { kind: 'insert', slot: 0 }))).toEqual(['d', 'new'])
  })

  it('changes a type in place, keeping the id, the repeat and the enabled flag', () => {
    const target = row('a', { description: 'Clic sur OK', parameters: { x: 4 }, repeat: 3, isEnabled: false })
    const [changed] = placeAction([target], fresh, { kind: 'change-type', actionId: 'a' })
    expect(changed).toEqual({
      id: 'a',
      type: 'type-text',
      category: 'Clavier',
      description: '',
      parameters: { text: '' },
      repeat: 3,
      isEnabled: false,
    })
  })
})

describe('the speed of every delay', () => {
  const list = [wait('ms', 100, 'ms'), row('a'), wait('s', 1, 's'), wait('min', 2, 'min'), wait('bare', 333)]
  const durations = (actions: EditorAction[]) =>
    actions.filter((action) => action.type === 'delay').map((action) => action.parameters.duration)

  // A result that is not whole in its unit becomes whole milliseconds: the engine runs only whole durations.
  it.each([
    [2, [50, 500, 1, 167], ['ms', 'ms', 'min', 'ms']],
    [0.5, [200, 2, 4, 666], ['ms', 's', 'min', 'ms']],
    [1.5, [67, 667, 80000, 222], ['ms', 'ms', 'ms', 'ms']],
    [1.25, [80, 800, 96000, 266], ['ms', 'ms', 'ms', 'ms']],
  ])('factor %s: whole durations, in their unit when whole there, else in milliseconds', (factor, expected, units) => {
    const { actions, changed } = scaleDelays(list, factor)
    expect(changed).toBe(4)
    expect(durations(actions)).toEqual(expected)
    expect(actions.filter((action) => action.type === 'delay').map((action) => action.parameters.unit)).toEqual(units)
  })

  it('reads a duration typed as text and leaves zero, negative and unreadable ones alone', () => {
    const { actions, changed } = scaleDelays(
      [wait('t', '300'), wait('z', 0), wait('n', -5), wait('x', 'abc'), wait('e', '')],
      2,
    )
    expect(changed).toBe(1)
    expect(durations(actions)).toEqual([150, 0, -5, 'abc', ''])
  })

  it('changes nothing without a delay', () => {
    const rows = [row('a'), row('b')]
    expect(scaleDelays(rows, 2)).toEqual({ actions: rows, changed: 0 })
  })

  it.each([
    [2, 'x2'],
    [1.25, 'x1.25'],
    [1.5, 'x1.5'],
    [0.5, '2x'],
  ])('the toast names factor %s as %s', (factor, name) => {
    expect(factorName(factor)).toBe(name)
  })
})

describe('names', () => {
  it.each([
    ['Rapport', 'Rapport.json'],
    ['', 'macro.json'],
    ['   ', 'macro.json'],
  ])('tab %j exports as %s', (name, file) => {
    expect(exportFileName(name)).toBe(file)
  })

  it('counts the rows, not the delays', () => {
    expect(countRows([wait('d'), row('a'), wait('e'), row('b')])).toBe(2)
  })
})

describe('the catalogue', () => {
  it('offers seven entries whose leaves are the types inserted, OCR and image search not yet', () => {
    const entries = buildActionCatalogue()
    expect(entries.map((entry) => entry.action)).toEqual([
      'mouse-actions',
      'simple-keyboard',
      'media-capture',
      'system-windows',
      'keyboard-shortcuts',
      'files-clipboard',
      'run-macro',
    ])
    const leaves = entries.flatMap((entry) => entry.subItems ?? [entry])
    expect(leaves.filter((entry) => entry.disabled).map((entry) => entry.action)).toEqual([
      'ocr-category',
      'image-recognition-category',
    ])
    expect(entries[6].subItems).toBeUndefined()
  })

  it('centres entry i of the first ring at i × 45° − 45°', () => {
    expect(ring1Sector(0)).toEqual({ start: -67.5, end: -22.5 })
    expect(ring1Sector(3)).toEqual({ start: 67.5, end: 112.5 })
  })

  it.each([
    [3, [0, 15, 30]],
    // The fourth takes the last third of the sector before.
    [4, [0, 15, 30, -15]],
    // More: three inside, the rest shared, the larger half before.
    [5, [0, 15, 30, -15, 45]],
    [6, [0, 15, 30, -15, -30, 45]],
  ])('%i sub-entries start at %j from the parent sector', (count, starts) => {
    const parent = { start: 0, end: 45 }
    const sectors = childSectors(parent, count)
    expect(sectors.map((sector) => sector.start)).toEqual(starts)
    for (const sector of sectors) expect(sector.end - sector.start).toBe(15)
  })
})
