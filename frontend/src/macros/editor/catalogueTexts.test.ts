import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import fr from '@/i18n/locales/fr/macroEditor'
import en from '@/i18n/locales/en/macroEditor'
import { buildActionCatalogue } from './catalogue'

type Tree = { [key: string]: unknown }

function leaves(value: unknown, path = '', out = new Map<string, string>()): Map<string, string> {
  if (typeof value === 'string') out.set(path, value)
  else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value as Tree)) leaves(v, path ? `${path}.${k}` : k, out)
  }
  return out
}

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort()

describe('the editor texts', () => {
  it('hold the same keys and placeholders in French and English, none empty', () => {
    const french = leaves(fr)
    const english = leaves(en)
    expect([...english.keys()].sort()).toEqual([...french.keys()].sort())
    for (const [key, text] of french) {
      expect(placeholders(english.get(key) ?? ''), key).toEqual(placeholders(text))
      expect(text.trim(), key).not.toBe('')
    }
  })

  it.each(['fr', 'en'])('name every catalogue entry in %s', (locale) => {
    const { te } = i18n.global
    const labels = buildActionCatalogue()
      .flatMap((entry) => [entry, ...(entry.subItems ?? [])])
      .map((entry) => entry.label)
    expect(labels.filter((key) => !te(key, locale))).toEqual([])
  })
})
