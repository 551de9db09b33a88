import { describe, expect, it } from 'vitest'
import fr from '@/i18n/locales/fr/macroLibrary'
import en from '@/i18n/locales/en/macroLibrary'

type Tree = { [key: string]: unknown }

function leaves(value: unknown, path = '', out = new Map<string, string>()): Map<string, string> {
  if (typeof value === 'string') out.set(path, value)
  else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value as Tree)) leaves(v, path ? `${path}.${k}` : k, out)
  }
  return out
}
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort()
const forms = (text: string) => text.split(' | ').length

describe("the library's texts", () => {
  it('hold the same keys, placeholders and plural forms in French and English', () => {
    const french = leaves(fr)
    const english = leaves(en)
    expect([...english.keys()].sort()).toEqual([...french.keys()].sort())
    for (const [key, text] of french) {
      const other = english.get(key) ?? ''
      expect(placeholders(other), key).toEqual(placeholders(text))
      expect(forms(other), key).toBe(forms(text))
      expect(text.trim(), key).not.toBe('')
    }
  })
})
