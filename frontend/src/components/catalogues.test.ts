import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'

// The namespaces the Home, Help and Marketplace pages, the shared components
// and the guided tour bring to the catalogues.
const OWN = [
  'onboarding',
  'components',
  'homeView',
  'marketplace',
  'macroExamples',
  'helpTutorials',
  'applicationPicker',
  'scheduler',
  'history',
  'taskModal',
]

type Tree = { [key: string]: unknown }

function leaves(value: unknown, path = '', out = new Map<string, string>()): Map<string, string> {
  if (typeof value === 'string') out.set(path, value)
  else if (Array.isArray(value)) value.forEach((v, i) => leaves(v, `${path}[${i}]`, out))
  else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value as Tree)) leaves(v, path ? `${path}.${k}` : k, out)
  }
  return out
}

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort()

describe('own catalogue modules', () => {
  it.each(OWN)('%s holds the same keys and placeholders in French and English', async (name) => {
    const fr = leaves((await import(`../i18n/locales/fr/${name}.ts`)).default)
    const en = leaves((await import(`../i18n/locales/en/${name}.ts`)).default)
    expect([...en.keys()].sort()).toEqual([...fr.keys()].sort())
    for (const [key, text] of fr) {
      expect(placeholders(en.get(key) ?? ''), key).toEqual(placeholders(text))
      expect(text.trim(), key).not.toBe('')
    }
  })

  it('resolves list paths, plural forms and placeholders through the page catalogue', () => {
    const { t, te } = i18n.global
    i18n.global.locale.value = 'fr'
    expect(t('helpTutorials.content.firstSteps.blocks[1].steps[0].label')).toBe('Repérez la tâche')
    expect(te('helpTutorials.content.macroExecution.blocks[2].title')).toBe(false)
    expect(t('views.macros.examples.actionsCount', 1)).toBe('1 action')
    expect(t('views.macros.examples.actionsCount', 10)).toBe('10 actions')
    expect(t('onboarding.stepCounter', { current: 3, total: 14 })).toBe('Étape 3 sur 14')
    i18n.global.locale.value = 'en'
    expect(t('views.marketplace.item.by', { author: 'Ana' })).toBe('by Ana')
    i18n.global.locale.value = 'fr'
  })
})
