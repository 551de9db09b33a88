import { computed, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { HELP_ARTICLES, HELP_CATEGORIES, filterArticles, resolveArticle } from './helpContent'

/** State of one visit of the help page: it always opens on its first category. */
export function useHelpTutorials() {
  const { t, te, locale } = useI18n()
  const categories = [...HELP_CATEGORIES].sort((a, b) => a.order - b.order)
  const selectedCategoryId = ref(categories[0].id)
  const searchQuery = ref('')

  const selected = computed(() => categories.find((category) => category.id === selectedCategoryId.value))
  const showVideos = computed(() => selected.value?.section === 'videos')
  const showExamples = computed(() => selected.value?.section === 'examples')

  const articles = computed(() => {
    void locale.value // the texts follow the language
    const exists = (key: string) => te(key) || te(key, 'en')
    return HELP_ARTICLES.map((article) => resolveArticle(article, (key) => t(key), exists))
  })
  const filteredArticles = computed(() =>
    filterArticles(articles.value, HELP_ARTICLES, selectedCategoryId.value, searchQuery.value),
  )

  function selectCategory(id: string): void {
    selectedCategoryId.value = id
    searchQuery.value = ''
  }

  return { categories, selectedCategoryId, searchQuery, showVideos, showExamples, filteredArticles, selectCategory }
}
