import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import frSettings from '@/i18n/locales/fr/settings'
import enSettings from '@/i18n/locales/en/settings'
import frUpdates from '@/i18n/locales/fr/updates'
import enUpdates from '@/i18n/locales/en/updates'

type Tree = { [key: string]: string | Tree }

function leaves(tree: Tree, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'string' ? [`${prefix}${key}`] : leaves(value, `${prefix}${key}.`),
  )
}

const params = { percent: 100, version: '1.2.3', time: '10:00', combo: 'Ctrl+K', action: 'X', name: 'Y', count: 3 }

describe('the settings and update texts', () => {
  it.each([
    ['settings', frSettings, enSettings],
    ['updates', frUpdates, enUpdates],
  ])('%s has the same keys in both languages, and each renders', (_name, fr, en) => {
    const keys = leaves(fr as Tree)
    expect(leaves(en as Tree)).toEqual(keys)
    for (const locale of ['fr', 'en']) {
      for (const key of keys) {
        const text = i18n.global.t(key, params, { locale })
        expect(text, `${locale} ${key}`).not.toBe(key)
        expect(text, `${locale} ${key}`).not.toMatch(/[{}]/)
      }
    }
  })

  it.each([
    ['fr', 'settings.accessibility.textSizeDefault', '100 % (par défaut)'],
    ['en', 'settings.accessibility.textSizeDefault', '100% (default)'],
    ['en', 'settings.keyboardShortcuts.problems.usedByAction', 'Ctrl+K is already used by "X".'],
    ['fr', 'updates.downloadingPercent', 'Téléchargement… 100 %'],
  ])('%s %s reads "%s"', (locale, key, text) => {
    expect(i18n.global.t(key, params, { locale })).toBe(text)
  })
})
