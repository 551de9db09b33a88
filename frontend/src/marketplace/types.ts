export type MarketplaceCategory = 'productivity' | 'gaming' | 'office' | 'files' | 'web' | 'system'
export type MarketplaceItemType = 'macro' | 'template'

export interface MarketplaceCreator {
  id: string
  name: string
  avatarUrl: string
  bio: string
  totalPublications: number
  averageRating: number
  /** "YYYY-MM-DD" */
  joinedAt: string
}

export interface MarketplaceItem {
  id: string
  type: MarketplaceItemType
  title: string
  description: string
  authorId: string
  authorName: string
  /** 0 means free. */
  price: number
  currency: string
  category: MarketplaceCategory
  tags: string[]
  downloadCount: number
  rating: number
  ratingCount: number
  screenshots: string[]
  createdAt: string
  updatedAt: string
  isVerified: boolean
}

export interface MarketplaceReview {
  id: string
  itemId: string
  authorName: string
  rating: number
  comment: string
  createdAt: string
}

export type CategoryFilter = 'all' | MarketplaceCategory
export type PriceFilter = 'all' | 'free' | 'paid'
export type SortOption = 'popularity' | 'recent' | 'rating'

export interface MarketplaceFilters {
  searchQuery: string
  categoryFilter: string
  priceFilter: string
  sortOption: string
}
