import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n, setLocale } from '@/i18n'
import MarketplaceQuickAccess from '@/home/MarketplaceQuickAccess.vue'
import MarketplaceItemCard from './MarketplaceItemCard.vue'
import { ITEMS } from './catalogue'
import { formatPrice, resetMarketplaceFilters, useMarketplace } from './useMarketplace'

const NBSP = '\u00a0'
const NARROW_NBSP = '\u202f'

beforeEach(() => {
  resetMarketplaceFilters()
})
afterEach(() => {
  setLocale('fr')
  resetMarketplaceFilters()
  document.body.innerHTML = ''
})

describe('a price in the page language', () => {
  it.each([
    ['fr', 2.99, `2,99${NBSP}€`],
    ['fr', 12, `12,00${NBSP}€`],
    ['fr', 1234.5, `1${NARROW_NBSP}234,50${NBSP}€`],
    ['en', 2.99, '€2.99'],
    ['en', 12, '€12.00'],
    ['en', 1234.5, '€1,234.50'],
    // Any code is accepted as the page language; one Intl cannot read still gives a price.
    ['not a language!', 2.99, '€2.99'],
  ])('in %s, %d is written %s', (locale, price, text) => {
    setLocale(locale)
    expect(formatPrice(price)).toBe(text)
  })
})

async function mountPreview() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/marketplace'].map((path) => ({ path, component: { template: '<div />' } })),
  })
  await router.push('/')
  return mount(MarketplaceQuickAccess, { global: { plugins: [i18n, router] }, attachTo: document.body })
}

function cardPrice(itemId: string): string {
  const item = ITEMS.find((candidate) => candidate.id === itemId)
  if (!item) throw new Error(`no item ${itemId}`)
  const card = mount(MarketplaceItemCard, { props: { item }, global: { plugins: [i18n] } })
  const text = card.find('.price').text()
  card.unmount()
  return text
}

describe("Home's marketplace preview", () => {
  it.each(['fr', 'en'])('writes paid prices as the Marketplace does, in %s', async (locale) => {
    setLocale(locale)
    useMarketplace().priceFilter.value = 'paid'
    const preview = await mountPreview()
    const tiles = preview.findAll('[data-item]')
    expect(tiles.length).toBeGreaterThan(0)
    for (const tile of tiles) {
      const id = tile.attributes('data-item') as string
      const item = ITEMS.find((candidate) => candidate.id === id)
      expect(tile.find('.badge').text()).toBe(formatPrice(item?.price ?? Number.NaN))
      expect(tile.find('.badge').text()).toBe(cardPrice(id))
    }
    preview.unmount()
  })

  it('follows a change of language while it is shown', async () => {
    setLocale('fr')
    useMarketplace().priceFilter.value = 'paid'
    const preview = await mountPreview()
    const badge = () => preview.find('.badge').text()
    expect(badge()).toMatch(/^\d+,\d\d\s€$/)
    setLocale('en')
    await nextTick()
    expect(badge()).toMatch(/^€\d+\.\d\d$/)
    preview.unmount()
  })
})
