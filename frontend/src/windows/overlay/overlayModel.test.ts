import { describe, expect, it } from 'vitest'
import {
  automaticPick,
  cornerFrom,
  displayModeFrom,
  elapsedText,
  hideDelayMsFrom,
  offeredMacros,
  opacityFrom,
  opaqueWindowFrom,
  panelAlpha,
  selectedIdsFrom,
  selectionModeFrom,
  shownMacros,
  type OverlayMacro,
} from './overlayModel'

function macro(id: string, over: Partial<OverlayMacro> = {}): OverlayMacro {
  return { id, name: `Macro ${id}`, is_enabled: true, execution_count: 0, updated_at: 0, ...over }
}

const ids = (list: OverlayMacro[]) => list.map((m) => m.id)

describe('the automatic pick', () => {
  it('offers the four most run of five, and a favourite with no run before them', () => {
    const five = [
      macro('a', { execution_count: 1 }),
      macro('b', { execution_count: 9 }),
      macro('c', { execution_count: 5 }),
      macro('d', { execution_count: 7 }),
      macro('e', { execution_count: 3 }),
    ]
    expect(ids(automaticPick(five))).toEqual(['b', 'd', 'c', 'e'])
    expect(ids(automaticPick([...five, macro('fav', { is_favorite: true })]))).toEqual(['fav', 'b', 'd', 'c'])
  })

  it('breaks ties by the last opening, else the last update, most recent first', () => {
    const tied = [
      macro('old', { last_opened: 100, updated_at: 900 }),
      macro('updated', { last_opened: null, updated_at: 500 }),
      macro('opened', { last_opened: 800, updated_at: 1 }),
    ]
    expect(ids(automaticPick(tied))).toEqual(['opened', 'updated', 'old'])
  })

  it('never offers a disabled macro, however often it ran', () => {
    const list = [macro('off', { is_enabled: false, execution_count: 99, is_favorite: true }), macro('on')]
    expect(ids(automaticPick(list))).toEqual(['on'])
  })
})

describe('the manual pick', () => {
  it('keeps the stored order and skips ids that are gone or disabled', () => {
    const list = [macro('a'), macro('b'), macro('c', { is_enabled: false }), macro('d'), macro('e'), macro('f')]
    expect(ids(offeredMacros(list, 'manual', ['e', 'gone', 'c', 'a']))).toEqual(['e', 'a'])
    expect(ids(offeredMacros(list, 'manual', ['f', 'e', 'd', 'b', 'a']))).toEqual(['f', 'e', 'd', 'b'])
    expect(offeredMacros(list, 'manual', [])).toEqual([])
  })
})

describe('the search', () => {
  const list = [
    ...Array.from({ length: 10 }, (_, i) => macro(`r${i}`, { name: `Rapport ${i}` })),
    macro('hidden', { name: 'RAPPORT caché', is_enabled: false }),
    macro('other', { name: 'Ouvrir la messagerie', execution_count: 50 }),
  ]

  it.each([
    ['port', ['r0', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6', 'r7']],
    ['  RAPPORT 3 ', ['r3']],
    ['messagerie', ['other']],
    ['caché', []],
  ])('%j finds %j, in stored order, eight at most, never a disabled macro', (text, expected) => {
    expect(ids(shownMacros(list, text, 'automatic', []))).toEqual(expected)
  })

  it('gives back the offered macros once cleared', () => {
    expect(ids(shownMacros(list, '   ', 'automatic', []))).toEqual(ids(automaticPick(list)))
    expect(ids(shownMacros(list, '', 'manual', ['r9']))).toEqual(['r9'])
  })
})

describe('the settings as the panel reads them', () => {
  it.each([
    [null, 95],
    ['40', 95],
    ['101', 95],
    ['abc', 95],
    ['', 95],
    ['55', 55],
    ['100', 100],
    ['72.5', 72.5],
  ])('opacity %j → %j', (value, expected) => {
    expect(opacityFrom(value)).toBe(expected)
  })

  it.each([
    ['?overlay=1&opaque=1', true],
    ['?opaque=1&overlay=1', true],
    ['?overlay=1', false],
    ['?overlay=1&opaque=0', false],
    ['?overlay=1&opaque=true', false],
    ['', false],
  ])('window opaque for %j → %j', (search, expected) => {
    expect(opaqueWindowFrom(search)).toBe(expected)
  })

  it('draws the panel at opacity × 0.82', () => {
    expect(panelAlpha(55)).toBe(0.451)
    expect(panelAlpha(95)).toBe(0.779)
  })

  it.each([
    [null, 3000],
    ['0.5', 3000],
    ['abc', 3000],
    ['Infinity', 3000],
    ['1', 1000],
    ['12', 12000],
  ])('hide delay %j → %j ms', (value, expected) => {
    expect(hideDelayMsFrom(value)).toBe(expected)
  })

  it('keeps only the names it knows, exactly as written', () => {
    expect([
      displayModeFrom('always'),
      displayModeFrom('autoHide'),
      displayModeFrom('AutoHide'),
      displayModeFrom(null),
    ]).toEqual(['always', 'autoHide', 'normal', 'normal'])
    expect([cornerFrom('bottomLeft'), cornerFrom('TopLeft'), cornerFrom(null)]).toEqual([
      'bottomLeft',
      'topRight',
      'topRight',
    ])
    expect([selectionModeFrom('manual'), selectionModeFrom('Manual'), selectionModeFrom(null)]).toEqual([
      'manual',
      'automatic',
      'automatic',
    ])
  })

  it.each([
    ['["a","b"]', ['a', 'b']],
    ['[1,"a",null]', ['a']],
    ['{"a":1}', []],
    ['not json', []],
    [null, []],
  ])('selected ids %j → %j', (value, expected) => {
    expect(selectedIdsFrom(value)).toEqual(expected)
  })
})

describe('elapsed time', () => {
  it.each([
    [0, '0:00'],
    [9_999, '0:09'],
    [61_000, '1:01'],
    [600_000, '10:00'],
    [-5_000, '0:00'],
  ])('%j ms → %s', (elapsed, text) => {
    expect(elapsedText(1_000_000, 1_000_000 + elapsed)).toBe(text)
  })
})
