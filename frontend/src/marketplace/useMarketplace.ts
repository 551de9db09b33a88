// The marketplace catalogue with its search, filters and sort order. The
// choices are shared by the whole window, so the Home page's glimpse shows
// the catalogue as the user last left it here.
import { computed, ref } from 'vue'
import { FALLBACK_LOCALE, getLocale, t } from '@/i18n'
import { showNotification } from '@/services/toasts'
import { CREATORS, ITEMS, REVIEWS } from './catalogue'
import type { MarketplaceFilters, MarketplaceItem } from './types'

function keep(item: MarketplaceItem, filters: MarketplaceFilters): boolean {
  const query = filters.searchQuery
  if (query.trim() !== '') {
    // Compared as typed (only lower-cased): a trailing blank is part of the search.
    const needle = query.toLowerCase()
    const found =
      item.title.toLowerCase().includes(needle) || item.tags.some((tag) => tag.toLowerCase().includes(needle))
    if (!found) return false
  }
  if (filters.categoryFilter !== 'all' && filters.categoryFilter !== item.category) return false
  if (filters.priceFilter === 'free' && item.price !== 0) return false
  if (filters.priceFilter === 'paid' && !(item.price > 0)) return false
  return true
}

function sortKey(item: MarketplaceItem, sortOption: string): number {
  if (sortOption === 'popularity') return item.downloadCount
  if (sortOption === 'rating') return item.rating
  return Date.parse(item.createdAt)
}

/** The items the filters keep, in the chosen order; ties keep the catalogue order. */
export function filterItems(items: readonly MarketplaceItem[], filters: MarketplaceFilters): MarketplaceItem[] {
  const kept = items.filter((item) => keep(item, filters))
  // Array.prototype.sort is stable, and it runs on the filtered copy.
  return kept.sort((a, b) => sortKey(b, filters.sortOption) - sortKey(a, filters.sortOption))
}

const searchQuery = ref('')
const categoryFilter = ref('all')
const priceFilter = ref('all')
const sortOption = ref('popularity')

const filteredItems = computed(() =>
  filterItems(ITEMS, {
    searchQuery: searchQuery.value,
    categoryFilter: categoryFilter.value,
    priceFilter: priceFilter.value,
    sortOption: sortOption.value,
  }),
)

const getItemById = (id: string) => ITEMS.find((item) => item.id === id)
const getItemReviews = (itemId: string) => REVIEWS.filter((review) => review.itemId === itemId)
const getCreatorProfile = (creatorId: string) => CREATORS.find((creator) => creator.id === creatorId)
const getCreatorItems = (creatorId: string) => ITEMS.filter((item) => item.authorId === creatorId)

/** The catalogue is sample content: "downloading" only confirms to the user. */
function downloadItem(itemId: string): void {
  const item = getItemById(itemId)
  if (!item) return
  showNotification(t('marketplaceNotice.downloadStarted', { title: item.title }), 'success')
}

export function useMarketplace() {
  return {
    searchQuery,
    categoryFilter,
    priceFilter,
    sortOption,
    filteredItems,
    getItemById,
    getItemReviews,
    getCreatorProfile,
    getCreatorItems,
    downloadItem,
  }
}

/** Back to the first-visit choices (tests start from a fresh window). */
export function resetMarketplaceFilters(): void {
  searchQuery.value = ''
  categoryFilter.value = 'all'
  priceFilter.value = 'all'
  sortOption.value = 'popularity'
}

function priceFormat(locale: string, currency: string): Intl.NumberFormat {
  try {
    return new Intl.NumberFormat(locale, { style: 'currency', currency })
  } catch {
    // The page accepts any language code; one Intl cannot read still shows a price.
    return new Intl.NumberFormat(FALLBACK_LOCALE, { style: 'currency', currency })
  }
}

/**
 * A price as the page's current language writes it ("2,99 €" in French, "€2.99" in
 * English). Every view that shows a price goes through here, so they always agree.
 */
export function formatPrice(price: number, currency = 'EUR', locale: string = getLocale()): string {
  return priceFormat(locale, currency).format(price)
}
