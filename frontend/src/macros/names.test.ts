import { describe, expect, it } from 'vitest'
import { copyName, newMacroName } from './names'

describe('names given by the library', () => {
  it.each([
    [[], 'Nouvelle macro 1'],
    [['Other', 'Nouvelle macro'], 'Nouvelle macro 1'],
    [['Nouvelle macro 1', 'Nouvelle macro 3'], 'Nouvelle macro 2'],
    [['Nouvelle macro', 'Nouvelle macro 1', 'Nouvelle macro 2'], 'Nouvelle macro 3'],
    [['nouvelle macro 1'], 'Nouvelle macro 1'],
  ])('a new macro beside %j is %s', (existing, expected) => {
    expect(
      newMacroName(
        existing.map((name) => ({ name })),
        'Nouvelle macro',
      ),
    ).toBe(expected)
    expect(newMacroName(existing, 'Nouvelle macro')).toBe(expected)
  })

  it.each([
    [['Backup'], 'Backup (copie)'],
    [['Backup', 'Backup (copie)'], 'Backup (copie 2)'],
    [['Backup', 'Backup (copie)', 'Backup (copie 2)', 'Backup (copie 4)'], 'Backup (copie 3)'],
  ])('a copy of Backup beside %o is %s', (existing, expected) => {
    expect(copyName('Backup', existing)).toBe(expected)
  })

  it('names in the page language by default, and in the words it is given', () => {
    expect(newMacroName([{ name: 'Nouvelle macro 1' }])).toBe('Nouvelle macro 2')
    expect(newMacroName([], 'New macro')).toBe('New macro 1')
    expect(
      copyName('Backup', ['Backup (copy)'], { plain: (n) => `${n} (copy)`, numbered: (n, i) => `${n} (copy ${i})` }),
    ).toBe('Backup (copy 2)')
  })
})
