// The Settings view's search: what the user typed and the items it finds.
import { computed, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { ITEMS, sectionOf, type SettingsItem } from './settingsCatalog'

/**
 * Items whose title and section label contain the query, in item order.
 * Lower-casing follows the page language (Turkish dotted i and the like).
 */
export function searchItems(query: string, t: (key: string) => string, locale?: string): SettingsItem[] {
  const lower = (text: string) => {
    try {
      return text.toLocaleLowerCase(locale)
    } catch {
      return text.toLowerCase()
    }
  }
  const needle = lower(query.trim())
  if (needle === '') return []
  return ITEMS.filter((item) => {
    const haystack = lower(`${t(item.titleKey)} ${t(sectionOf(item.section).labelKey)}`)
    return haystack.includes(needle)
  })
}

export function useSettingsSearch() {
  const { t, locale } = useI18n()
  const input = ref('')
  const query = computed(() => input.value.trim())
  const results = computed(() => searchItems(query.value, (key) => t(key), locale.value))

  function clear() {
    input.value = ''
  }

  return { input, query, results, clear }
}
