import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import { exportFileName, importKindOf, ImportFileError } from './exportFile'
import {
  fittingPageSize,
  launcherColor,
  nameProblem,
  orderLibrary,
  pageSlice,
  shownRange,
  MAX_MACRO_NAME_LENGTH,
} from './libraryModel'
import { storedMacro } from './testBackend'

i18n.global.locale.value = 'fr'

describe('orderLibrary', () => {
  it('puts the favourites first, then the three newest others, then the rest, each newest first', () => {
    const macros = [
      storedMacro('a', { updated_at: 10 }),
      storedMacro('fav-old', { updated_at: 5, is_favorite: true }),
      storedMacro('b', { updated_at: 70 }),
      storedMacro('c', { updated_at: 30 }),
      storedMacro('fav-new', { updated_at: 1, is_favorite: true }),
      storedMacro('d', { updated_at: 50 }),
      storedMacro('e', { updated_at: 20 }),
    ]
    // The favourites' own order is by update too, whatever the input order.
    macros[4].updated_at = 90
    const { list, recentIds } = orderLibrary(macros)
    expect(list.map((m) => m.id)).toEqual(['fav-new', 'fav-old', 'b', 'd', 'c', 'e', 'a'])
    expect([...recentIds].sort()).toEqual(['b', 'c', 'd'])
  })

  it('leaves the input list as it was', () => {
    const macros = [storedMacro('x', { updated_at: 1 }), storedMacro('y', { updated_at: 2 })]
    orderLibrary(macros)
    expect(macros.map((m) => m.id)).toEqual(['x', 'y'])
  })
})

describe('paging arithmetic', () => {
  it.each([
    [1, 10, 25, 1, 10],
    [3, 10, 25, 21, 25],
    [2, 7, 14, 8, 14],
  ])('page %i of size %i over %i macros shows %i to %i', (page, size, total, start, end) => {
    expect(shownRange(page, size, total)).toEqual({ start, end })
    const items = Array.from({ length: total }, (_, i) => i + 1)
    const slice = pageSlice(items, page, size)
    expect([slice[0], slice[slice.length - 1]]).toEqual([start, end])
  })
})

describe('fittingPageSize', () => {
  it.each([
    // viewport, offset, header, row height, rows
    [810, 0, 40, 64, 10],
    [810, 100, 40, 64, 8],
    [2090, 0, 40, 64, 30],
    [810, 0, 40, undefined, 10],
    [810, 0, 40, 0, 10],
    [300, 0, 40, 64, 3],
    [0, 0, 0, 64, 3],
    [Number.NaN, 0, 40, 64, 3],
  ])(
    '%s px from %s px with a %s px header and %s px rows fits %i rows',
    (viewportHeight, tableOffset, headerHeight, rowHeight, rows) => {
      expect(fittingPageSize({ viewportHeight, tableOffset, headerHeight, rowHeight })).toBe(rows)
    },
  )
})

describe('nameProblem', () => {
  it.each([
    ['Ma macro', null],
    ['  padded  ', null],
    ['', 'empty'],
    ['   \t ', 'empty'],
    ['é'.repeat(MAX_MACRO_NAME_LENGTH), null],
    ['é'.repeat(MAX_MACRO_NAME_LENGTH + 1), 'tooLong'],
    // Counted in characters, not in UTF-16 units.
    ['😀'.repeat(MAX_MACRO_NAME_LENGTH), null],
  ])('%j → %s', (name, problem) => {
    expect(nameProblem(name)).toBe(problem)
  })
})

describe('launcherColor', () => {
  it.each([
    ['rgb(191, 219, 254)', '#BFDBFE'],
    ['rgb(0, 0, 0)', '#000000'],
    ['blue', null],
    [undefined, null],
  ])('%s → %s', (background, hex) => {
    expect(launcherColor(background)).toBe(hex)
  })
})

describe('export files', () => {
  it.each([
    ['Ma macro', 'Ma macro.json'],
    ['a/b\\c', 'a_b_c.json'],
    ['   ', 'macro.json'],
    ['', 'macro.json'],
  ])('the file of %j is named %j', (name, file) => {
    expect(exportFileName(name)).toBe(file)
  })

  const single = JSON.stringify({ actions: [], graph: null, metadata: {}, name: 'X' })
  it.each([
    [single, 'single'],
    [JSON.stringify({ macros: [JSON.parse(single)], metadata: { count: 1 } }), 'batch'],
  ])('reads an export document as %s', (text, kind) => {
    expect(importKindOf(text)).toBe(kind)
  })

  it.each([
    ['{ not json', "Ce fichier n'est pas un fichier JSON valide : rien n'a été importé."],
    ['', "Ce fichier n'est pas un fichier JSON valide : rien n'a été importé."],
    ['[1, 2]', "Ce fichier n'est pas une macro exportée : rien n'a été importé."],
    ['{"name": "X"}', "Ce fichier n'est pas une macro exportée : rien n'a été importé."],
    ['{"name": 3, "actions": []}', "Ce fichier n'est pas une macro exportée : rien n'a été importé."],
    ['{"macros": [{"name": "X"}]}', "Ce fichier n'est pas une macro exportée : rien n'a été importé."],
    ['{"tasks": []}', "Ce fichier n'est pas une macro exportée : rien n'a été importé."],
  ])('refuses %j with a message the user can read', (text, message) => {
    expect(() => importKindOf(text)).toThrow(ImportFileError)
    expect(() => importKindOf(text)).toThrow(message)
  })
})
