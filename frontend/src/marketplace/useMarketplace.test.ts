import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ITEMS, REVIEWS, CREATORS } from './catalogue'
import { filterItems, resetMarketplaceFilters, useMarketplace } from './useMarketplace'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn() }))
import { showNotification } from '@/services/toasts'

const ids = (items: { id: string }[]) => items.map((item) => item.id)
const base = { searchQuery: '', categoryFilter: 'all', priceFilter: 'all', sortOption: 'popularity' }

describe('marketplace catalogue', () => {
  it('holds the sample content with consistent references', () => {
    expect(ITEMS).toHaveLength(15)
    expect(REVIEWS).toHaveLength(29)
    expect(REVIEWS.filter((r) => r.rating === 4)).toHaveLength(15)
    for (const item of ITEMS) {
      expect(CREATORS.map((c) => c.id)).toContain(item.authorId)
      expect(item.screenshots.every((url) => url !== '')).toBe(true)
    }
    expect(REVIEWS.filter((r) => r.itemId === 'item-8').map((r) => r.id)).toEqual(['rev-8-1', 'rev-8-2', 'rev-8-3'])
  })
})

describe('filterItems', () => {
  it.each([
    ['default order: most downloaded first', {}, ['item-8', 'item-1', 'item-5', 'item-7']],
    [
      'office and paid, by popularity',
      { categoryFilter: 'office', priceFilter: 'paid' },
      ['item-9', 'item-4', 'item-6'],
    ],
    ['rating keeps catalogue order on ties', { sortOption: 'rating' }, ['item-4', 'item-9', 'item-6', 'item-8']],
    ['recent: newest created first', { sortOption: 'recent' }, ['item-13', 'item-11', 'item-6', 'item-14']],
    ['an unknown sort reads as recent', { sortOption: 'whatever' }, ['item-13', 'item-11', 'item-6', 'item-14']],
    ['search in capitals finds tags', { searchQuery: 'JEU' }, ['item-1', 'item-7']],
    ['search matches titles', { searchQuery: 'factures' }, ['item-9']],
  ] as [string, Partial<typeof base>, string[]][])('%s', (_name, filters, expected) => {
    const result = ids(filterItems(ITEMS, { ...base, ...filters }))
    expect(result.slice(0, expected.length)).toEqual(expected)
    if (filters.categoryFilter || filters.searchQuery) expect(result).toHaveLength(expected.length)
  })

  it('splits the catalogue by price', () => {
    expect(filterItems(ITEMS, { ...base, priceFilter: 'free' })).toHaveLength(7)
    expect(filterItems(ITEMS, { ...base, priceFilter: 'paid' })).toHaveLength(8)
  })

  it('treats blanks literally once the search is not blank', () => {
    expect(filterItems(ITEMS, { ...base, searchQuery: '   ' })).toHaveLength(15)
    // "réseaux " (with its blank) is inside the tag "réseaux sociaux" only.
    expect(ids(filterItems(ITEMS, { ...base, searchQuery: 'réseaux ' }))).toEqual(['item-4'])
    expect(filterItems(ITEMS, { ...base, searchQuery: 'web ' })).toHaveLength(0)
  })

  it('never reorders the catalogue itself', () => {
    const before = ids(ITEMS)
    filterItems(ITEMS, { ...base, sortOption: 'rating' })
    expect(ids(ITEMS)).toEqual(before)
  })
})

describe('useMarketplace', () => {
  beforeEach(() => {
    resetMarketplaceFilters()
    vi.mocked(showNotification).mockClear()
  })

  it('shares one set of choices between every user in the window', () => {
    const a = useMarketplace()
    const b = useMarketplace()
    a.searchQuery.value = 'fichiers'
    expect(ids(b.filteredItems.value)).toEqual(['item-8', 'item-5', 'item-2'])
  })

  it('confirms a download with the item title and ignores unknown ids', () => {
    const { downloadItem } = useMarketplace()
    downloadItem('item-3')
    expect(showNotification).toHaveBeenCalledWith('Téléchargement de "Remplisseur de formulaire" démarré', 'success')
    downloadItem('item-99')
    expect(showNotification).toHaveBeenCalledTimes(1)
  })

  it('lists a creator profile and its items in catalogue order', () => {
    const { getCreatorProfile, getCreatorItems, getItemReviews } = useMarketplace()
    expect(getCreatorProfile('creator-3')?.joinedAt).toBe('2022-11-20')
    expect(ids(getCreatorItems('creator-1'))).toEqual(['item-3', 'item-8', 'item-11'])
    expect(getCreatorProfile('creator-9')).toBeUndefined()
    expect(getItemReviews('item-10')).toHaveLength(1)
  })
})
