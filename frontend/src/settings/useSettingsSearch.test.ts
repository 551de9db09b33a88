import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import { searchItems } from './useSettingsSearch'

const fr = (key: string) => String(i18n.global.t(key, {}, { locale: 'fr' }))

describe('searching the settings', () => {
  it('finds only the sounds item for "son" in French', () => {
    expect(searchItems('son', fr, 'fr').map((item) => item.id)).toEqual(['sound'])
  })

  it('matches the section label too, ignoring case and blanks', () => {
    expect(searchItems('  INTERFACE ', fr, 'fr').map((item) => item.id)).toEqual([
      'language',
      'theme',
      'date-time',
      'accessibility',
    ])
    expect(searchItems('zzz', fr, 'fr')).toEqual([])
  })
})
