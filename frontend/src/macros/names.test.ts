import { describe, expect, it } from 'vitest'
import { copyName, newMacroName } from './names'

describe('names given by the library', () => {
  it.each([
    [[], 'Nouvelle macro'],
    [['Other'], 'Nouvelle macro'],
    [['Nouvelle macro'], 'Nouvelle macro 2'],
    [['Nouvelle macro', 'Nouvelle macro 2', 'Nouvelle macro 4'], 'Nouvelle macro 3'],
    [['Nouvelle macro 2'], 'Nouvelle macro'],
  ])('a new macro beside %o is %s', (existing, expected) => {
    expect(newMacroName(existing.map((name) => ({ name })), 'Nouvelle macro')).toBe(expected)
  })

  it.each([
    [['Backup'], 'Backup (copie)'],
    [['Backup', 'Backup (copie)'], 'Backup (copie 2)'],
    [['Backup', 'Backup (copie)', 'Backup (copie 2)', 'Backup (copie 4)'], 'Backup (copie 3)'],
  ])('a copy of Backup beside %o is %s', (existing, expected) => {
    expect(copyName('Backup', existing)).toBe(expected)
  })

  it('names in the page language by default, and in the words it is given', () => {
    expect(newMacroName([{ name: 'Nouvelle macro' }])).toBe('Nouvelle macro 2')
    expect(newMacroName([], 'New macro')).toBe('New macro')
    expect(copyName('Backup', ['Backup (copy)'], { plain: (n) => `${n} (copy)`, numbered: (n, i) => `${n} (copy ${i})` })).toBe(
      'Backup (copy 2)',
    )
  })
})
