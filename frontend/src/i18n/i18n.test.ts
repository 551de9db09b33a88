import { afterEach, describe, expect, it } from 'vitest'
import { createI18n } from 'vue-i18n'
import { messageCompiler } from './messageFormat'
import {
  deepMerge,
  i18n,
  localeFromSettings,
  mergeModules,
  messages,
  setLocale,
  t,
  te,
  type MessageTree,
} from './index'

afterEach(() => setLocale('fr'))

function sandbox(fr: MessageTree, en: MessageTree = {}) {
  return createI18n({
    legacy: false,
    locale: 'fr',
    fallbackLocale: 'en',
    messages: { fr, en },
    messageCompiler,
    missingWarn: false,
    fallbackWarn: false,
  }).global
}

describe('message syntax', () => {
  const g = sandbox({
    plural: '{count} action | {count} actions',
    greeting: 'Bonjour {name}, {name} !',
    literal: 'contact@velto a|b {not a name} @:common.close',
    percent: 'Téléchargement… {percent} %',
  })

  it.each([
    [0, '0 actions'],
    [1, '1 action'],
    [-1, '-1 action'],
    [2, '2 actions'],
    [5, '5 actions'],
  ])('chooses the plural form for a count of %d', (count, text) => {
    expect(g.t('plural', count)).toBe(text)
    expect(g.t('plural', { count })).toBe(text)
  })

  it('fills every placeholder and leaves a missing one empty', () => {
    expect(g.t('greeting', { name: 'Ada' })).toBe('Bonjour Ada, Ada !')
    expect(g.t('greeting')).toBe('Bonjour ,  !')
    expect(g.t('percent', { percent: 42 })).toBe('Téléchargement… 42 %')
  })

  it('keeps every other character literal', () => {
    expect(g.t('literal')).toBe('contact@velto a|b {not a name} @:common.close')
  })
})

describe('language selection and fallback', () => {
  const g = sandbox({ onlyFr: 'français', both: 'les deux' }, { both: 'both', onlyEn: 'english only' })

  it('takes the fallback text, then the key itself', () => {
    expect(g.t('both')).toBe('les deux')
    expect(g.t('onlyEn')).toBe('english only')
    expect(g.t('missing.key.path')).toBe('missing.key.path')
  })

  it('shows English for a code with no catalogue', () => {
    g.locale.value = 'de' as 'fr'
    expect(g.t('both')).toBe('both')
  })

  it.each([
    [undefined, 'fr'],
    [{}, 'fr'],
    [{ locale: '' }, 'fr'],
    [{ locale: 'en' }, 'en'],
  ])('starts from the stored language (%j → %s)', (settings, code) => {
    expect(localeFromSettings(settings)).toBe(code)
  })

  it('switches the texts and the root lang attribute without reloading', () => {
    setLocale('en')
    expect(document.documentElement.lang).toBe('en')
    expect(t('windowControls.close')).toBe('Close')
    setLocale('fr')
    expect(document.documentElement.lang).toBe('fr')
    expect(t('windowControls.close')).toBe('Fermer')
    expect(i18n.global.locale.value).toBe('fr')
  })

  it('tells whether a key exists', () => {
    expect(te('closeDialog.quit')).toBe(true)
    expect(te('closeDialog.nothing')).toBe(false)
  })
})

describe('catalogue assembly', () => {
  it('merges namespaces spread over several modules', () => {
    const merged = mergeModules({
      './b.ts': { default: { views: { home: { title: 'Accueil' } } } },
      './a.ts': { default: { views: { history: { title: 'Historique' } }, common: { close: 'Fermer' } } },
    })
    expect(merged).toEqual({
      views: { history: { title: 'Historique' }, home: { title: 'Accueil' } },
      common: { close: 'Fermer' },
    })
  })

  it('does not let a merge alias the source module', () => {
    const source = { a: { b: 'x' } }
    const target = deepMerge({}, source)
    ;(target.a as MessageTree).b = 'changed'
    expect(source.a.b).toBe('x')
  })

  function leaves(tree: unknown, prefix = ''): Map<string, string> {
    const out = new Map<string, string>()
    if (typeof tree === 'string') out.set(prefix, tree)
    else if (Array.isArray(tree)) tree.forEach((v, i) => leaves(v, `${prefix}[${i}]`).forEach((s, k) => out.set(k, s)))
    else if (tree && typeof tree === 'object')
      for (const [k, v] of Object.entries(tree))
        leaves(v, prefix ? `${prefix}.${k}` : k).forEach((s, key) => out.set(key, s))
    return out
  }

  const placeholders = (text: string) =>
    [...text.matchAll(/\{(\w+)\}/g)]
      .map((m) => m[1])
      .sort()
      .join(',')

  it('holds the same keys, with the same placeholders, in both languages', () => {
    const fr = leaves(messages.fr)
    const en = leaves(messages.en)
    expect([...fr.keys()].filter((k) => !en.has(k))).toEqual([])
    expect([...en.keys()].filter((k) => !fr.has(k))).toEqual([])
    const mismatched = [...fr].filter(([k, text]) => en.has(k) && placeholders(text) !== placeholders(en.get(k)!))
    expect(mismatched).toEqual([])
  })

  // Modules merge key by key and the last one wins, so a key held by two
  // modules shows whichever text sorts last; and when both drop it to leave it
  // to the other, it is gone. Each key has one owning module.
  const modulesByLanguage = {
    fr: import.meta.glob<{ default: MessageTree }>('./locales/fr/*.ts', { eager: true }),
    en: import.meta.glob<{ default: MessageTree }>('./locales/en/*.ts', { eager: true }),
  }

  it.each(Object.keys(modulesByLanguage) as (keyof typeof modulesByLanguage)[])(
    'lets one module only hold each %s text',
    (language) => {
      const owners = new Map<string, string[]>()
      for (const [file, module] of Object.entries(modulesByLanguage[language]))
        for (const key of leaves(module.default).keys()) owners.set(key, [...(owners.get(key) ?? []), file])
      expect([...owners].filter(([, files]) => files.length > 1)).toEqual([])
    },
  )

  it('holds every text the page asks for by a fixed key', () => {
    const sources = import.meta.glob<string>(['../**/*.{ts,vue}', '!../**/*.test.ts', '!./**'], {
      eager: true,
      query: '?raw',
      import: 'default',
    })
    const fr = leaves(messages.fr)
    const missing: string[] = []
    for (const [file, text] of Object.entries(sources)) {
      for (const [, key] of text.matchAll(/\bt\(\s*['"]([A-Za-z][\w.]*)['"]/g)) {
        // A text guarded by te() has a fallback of its own.
        if (!fr.has(key) && !text.includes(`te('${key}')`)) missing.push(`${file}: ${key}`)
      }
    }
    expect(missing).toEqual([])
  })

  it('leaves only the cancelled hint empty among the frame texts', () => {
    const empty = [...leaves(messages.fr)].filter(([, text]) => text === '').map(([k]) => k)
    expect(empty.filter((k) => k.startsWith('userErrors'))).toEqual(['userErrors.byCategory.cancelled.hint'])
  })
})
